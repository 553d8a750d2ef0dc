/*
 * Runs the server binary as a child process, talks to it over loopback HTTP and reads its SQLite
 * file directly. A test's SetUp starts the process on the temporary folder, and the constructor
 * returns only once the child has printed its port. Requests then go through Call to Send, which
 * opens a new connection for each and returns status, text and parsed JSON together. The process
 * must end before its folder is deleted, which the order of the fixture's members ensures.
 */
#pragma once
// The real draughts-server for a test (started on 127.0.0.1 on a port the system picks, its
// data in a fresh temporary folder), a small blocking HTTP client for it, and a dump of every
// table of its database to show what is stored.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Handed to posix_spawn so that the server inherits the test's environment.
extern char** environ;

namespace ServerTests {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the generated name over the six X characters, so it needs a string it may
        // change.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-server-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        _path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code is used because a destructor must not throw; a folder
        // that cannot be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

class ServerProcess {
public:
    // Extra arguments come after the default ones. Throws when the server cannot be started or
    // does not report a port within ten seconds.
    explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {DRAUGHTS_SERVER_PATH, "--listen", "127.0.0.1:0",
                                         "--data-dir", dataDir};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // These pointers refer into the strings of args, so args must not be changed from here
        // until the spawn.
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        _log = dataDir + "/server.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // Opened for appending, so a second server on the same folder keeps the log of the first.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        int spawned = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end, or a child that dies early would never
        // show as end of file and the wait would last the full ten seconds.
        close(out[1]);
        if (spawned != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start draughts-server");
        }
        std::string text;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The line may arrive in pieces, so text is gathered until a newline is seen.
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd fd{out[0], POLLIN, 0};
            // Waiting in steps of 100 ms lets the loop look at its deadline even when the child
            // stays silent.
            if (poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, std::size_t(got));
        }
        close(out[0]);
        auto colon = text.rfind(':');
        if (text.find("listening on") == std::string::npos || colon == std::string::npos) {
            // A destructor does not run for an object whose constructor throws, so the child has
            // to be ended here.
            Kill();
            throw std::runtime_error("draughts-server did not start: " + text);
        }
        _port = static_cast<unsigned short>(std::stoi(text.substr(colon + 1)));
    }
    ~ServerProcess() { Stop(); }

    unsigned short Port() const { return _port; }
    pid_t Pid() const { return _pid; }
    const std::string& LogPath() const { return _log; }

    // SIGTERM and the exit status (-1 when it did not exit by itself within 10 s).
    int Stop() { return End(SIGTERM); }
    // SIGKILL: the process gets no chance to tidy up.
    void Kill() { End(SIGKILL); }

private:
    // Sends the signal, waits for the child and reaps it. Returns its exit code, or -1 if a signal
    // ended it, it had to be killed, or it was already gone.
    int End(int signal) {
        // Makes a second call harmless, such as the destructor's after an explicit Stop. It also
        // keeps kill from getting -1, which would signal every process the user may signal.
        if (_pid <= 0) return -1;
        kill(_pid, signal);
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t done = 0;
        while ((done = waitpid(_pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // After ten seconds the child is killed and waited for without a limit, so no zombie
        // remains; the status of -1 marks that it did not stop by itself.
        if (done == 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
            status = -1;
        }
        // Once reaped, the number may be given to another process, so it must not be signalled
        // again.
        _pid = -1;
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t _pid = -1;
    unsigned short _port = 0;
    std::string _log;
};

struct Reply {
    unsigned Status = 0;
    // A discarded value when the answer was not JSON; Raw then still has the text.
    json Body;
    std::string Raw;
    std::string Allow;

    // The error code of an error answer, or empty.
    std::string ErrorCode() const {
        // Indexing a const json needs the key to exist, so each level is checked before it is
        // read.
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
    // Sets Content-Length from the body, so it has to come after the body is assigned.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    Reply reply;
    reply.Status = response.result_int();
    reply.Raw = response.body();
    // With exceptions off, an empty or non-JSON answer does not throw, and tests can still check
    // its status.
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
    // No length is parsed: the answer ends where the server closes the connection or the read
    // fails.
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
        // SQLite may hand out a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return "cannot open " + path;
    }
    std::string dump;
    // A new table has to be added to this list, or changes in it will not show in the dump.
    for (const char* table :
         {"accounts", "user_data", "statistics", "sessions", "realtime_tokens", "friends"}) {
        dump += std::string("[") + table + "]\n";
        sqlite3_stmt* statement = nullptr;
        // Sorting by the first two columns keeps two dumps comparable whatever order the rows are
        // stored in.
        std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY 1, 2";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        // If the query cannot be prepared, the statement stays null and only the table's heading
        // is written.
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
    void SetUp() override { server = std::make_unique<ServerProcess>(data.Path()); }

    std::string DatabasePath() const { return data.Path() + "/accounts.sqlite3"; }

    // A null body sends no body at all, and so no content type either.
    Reply Call(http::verb method, const std::string& target, const json& body = nullptr,
               const std::string& ticket = "") {
        return Send(server->Port(), method, target, body.is_null() ? "" : body.dump(), ticket);
    }

    Login LogIn(const std::string& deviceId) {
        Reply reply = Call(http::verb::post, "/v1/login/device",
                           {{"device_id", deviceId}, {"create_account", true}});
        EXPECT_EQ(reply.Status, 200u) << reply.Raw;
        // EXPECT_EQ does not stop the test, so an empty Login is returned instead of reading
        // fields that an error answer lacks.
        if (reply.Status != 200) return {};
        return {reply.Body["account_id"], reply.Body["session_ticket"],
                reply.Body["newly_created"]};
    }

    void Expect200(const Reply& reply) { EXPECT_EQ(reply.Status, 200u) << reply.Raw; }

    // Declared before the server because members are destroyed in reverse order: the process stops
    // first, then its folder goes.
    TempFolder data;
    std::unique_ptr<ServerProcess> server;
};

}  // namespace ServerTests
