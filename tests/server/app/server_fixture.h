#pragma once
// A small blocking HTTP client for the real draughts-server of a test, a dump of every table
// of its database to show what is stored, and a fixture with a server on a fresh data folder.
#include <sqlite3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/server/server_process.h"

namespace ServerTests {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

using TestSupport::ServerProcess;
using TestSupport::TempFolder;

struct Reply {
    unsigned Status = 0;
    json Body;
    std::string Raw;
    std::string Allow;

    // The error code of an error answer, or empty.
    std::string ErrorCode() const {
        if (Body.is_object() && Body.contains("error") && Body["error"].contains("code"))
            return Body["error"]["code"].get<std::string>();
        return {};
    }
};

// One request on its own connection.
inline Reply Send(unsigned short port, http::verb method, const std::string& target,
                  const std::string& body = "", const std::string& ticket = "") {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    if (!ticket.empty()) request.set(http::field::authorization, "Bearer " + ticket);
    if (!body.empty()) request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    Reply reply;
    reply.Status = response.result_int();
    reply.Raw = response.body();
    reply.Body = json::parse(response.body(), nullptr, false);
    reply.Allow = std::string(response[http::field::allow]);
    return reply;
}

// Raw bytes, for requests no well-behaved client would build; the whole answer as text.
inline std::string SendRaw(unsigned short port, const std::string& bytes) {
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.expires_after(std::chrono::seconds(10));
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    net::write(stream.socket(), net::buffer(bytes));
    std::string answer;
    beast::error_code ec;
    char chunk[4096];
    while (true) {
        std::size_t n = stream.read_some(net::buffer(chunk), ec);
        answer.append(chunk, n);
        if (ec) break;
    }
    return answer;
}

// Every row of every table, as text: equal dumps mean nothing stored changed.
inline std::string DumpDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + path;
    }
    std::string dump;
    for (const char* table :
         {"accounts", "user_data", "statistics", "sessions", "realtime_tokens", "friends",
          "wallets", "ledger", "wallet_texts", "stake_holds", "purchase_tokens"}) {
        dump += std::string("[") + table + "]\n";
        sqlite3_stmt* statement = nullptr;
        std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* text = sqlite3_column_text(statement, c);
                dump += text ? reinterpret_cast<const char*>(text) : "NULL";
                dump += '|';
            }
            dump += '\n';
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return dump;
}

struct Login {
    std::string AccountId;
    std::string Ticket;
    bool NewlyCreated = false;
};

// A server on a fresh data folder, and helpers for the common calls.
class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override { server = std::make_unique<ServerProcess>(data.Path(), serverOptions); }

    std::string DatabasePath() const { return data.Path() + "/accounts.sqlite3"; }
    Reply Call(http::verb method, const std::string& target, const json& body = nullptr,
               const std::string& ticket = "") {
        return Send(server->Port(), method, target, body.is_null() ? "" : body.dump(), ticket);
    }

    Login LogIn(const std::string& deviceId) {
        Reply reply = Call(http::verb::post, "/v1/login/device",
                           {{"device_id", deviceId}, {"create_account", true}});
        EXPECT_EQ(reply.Status, 200u) << reply.Raw;
        if (reply.Status != 200) return {};
        return {reply.Body["account_id"], reply.Body["session_ticket"],
                reply.Body["newly_created"]};
    }

    void Expect200(const Reply& reply) { EXPECT_EQ(reply.Status, 200u) << reply.Raw; }

    TempFolder data;
    std::vector<std::string> serverOptions;  // appended to the server's command line
    std::unique_ptr<ServerProcess> server;
};

}  // namespace ServerTests
