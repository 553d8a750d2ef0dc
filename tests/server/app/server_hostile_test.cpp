// Malformed, oversized and hostile requests: each gets a clear error with a fitting status,
// the server keeps serving, and nothing stored changes.
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server_fixture.h"

namespace {

using namespace ServerTests;

class ServerHostileTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        me = LogIn("device-a");
        Expect200(Call(http::verb::put, "/v1/user-data", {{"data", {{"Theme", "1000"}}}}, me.Ticket));
        before = DumpDatabase(DatabasePath());
        ASSERT_NE(before.find(me.AccountId), std::string::npos) << before;
    }

    std::string Json(const std::string& method, const std::string& target,
                     const std::string& body, bool withTicket = true) {
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: x\r\n";
        if (withTicket) request += "Authorization: Bearer " + me.Ticket + "\r\n";
        request += "Content-Type: application/json\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return request;
    }

    Login me;
    std::string before;
};

unsigned StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return static_cast<unsigned>(std::stoi(answer.substr(9, 3)));
}

json BodyOf(const std::string& answer) {
    auto start = answer.find("\r\n\r\n");
    if (start == std::string::npos) return nullptr;
    return json::parse(answer.substr(start + 4), nullptr, false);
}

TEST_F(ServerHostileTest, BadRequestsGetAFittingErrorAndChangeNothing) {
    struct Case {
        std::string what;
        std::string request;
        unsigned status;
        std::string code;
    };
    const std::string longName(26, 'n');
    const std::vector<Case> cases = {
        {"malformed JSON", Json("PUT", "/v1/user-data", R"({"data": {"Coins": "5")"), 400,
         "invalid_request"},
        {"a JSON list", Json("PUT", "/v1/user-data", R"([1, 2])"), 400, "invalid_request"},
        {"lists nested 30000 deep",
         Json("PUT", "/v1/user-data", std::string(30000, '[') + std::string(30000, ']')), 400,
         "invalid_request"},
        {"objects nested 6000 deep",
         Json("PUT", "/v1/user-data", [] {
             std::string body;
             for (int i = 0; i < 6000; ++i) body += R"({"data":)";
             return body + "1" + std::string(6000, '}');
         }()),
         400, "invalid_request"},
        {"an empty body", Json("PUT", "/v1/display-name", ""), 400, "invalid_request"},
        {"data of numbers", Json("PUT", "/v1/user-data", R"({"data": {"Coins": 5}})"), 400,
         "invalid_request"},
        {"data missing", Json("PUT", "/v1/user-data", R"({"Coins": "5"})"), 400,
         "invalid_request"},
        {"a device id number", Json("POST", "/v1/login/device", R"({"device_id": 7})", false), 400,
         "invalid_request"},
        {"create_account a text",
         Json("POST", "/v1/login/device", R"({"device_id": "d2", "create_account": "yes"})", false),
         400, "invalid_request"},
        {"statistics not a list", Json("PUT", "/v1/statistics", R"({"statistics": {}})"), 400,
         "invalid_request"},
        {"a value as text",
         Json("PUT", "/v1/statistics", R"({"statistics": [{"name": "Experience", "value": "9"}]})"),
         400, "invalid_request"},
        {"an absurd value",
         Json("PUT", "/v1/statistics", R"({"statistics": [{"name": "Experience", "value": 1e40}]})"),
         400, "invalid_request"},
        {"a value past 32 bits",
         Json("PUT", "/v1/statistics",
              R"({"statistics": [{"name": "Experience", "value": 2147483648}]})"),
         400, "invalid_request"},
        {"a fractional value",
         Json("PUT", "/v1/statistics", R"({"statistics": [{"name": "Experience", "value": 1.5}]})"),
         400, "invalid_request"},
        {"SQL in a statistic name",
         Json("PUT", "/v1/statistics",
              R"({"statistics": [{"name": "x'); DROP TABLE accounts;--", "value": 1}]})"),
         400, "invalid_request"},
        {"a control character in a name",
         Json("PUT", "/v1/display-name", R"({"display_name": "Bad\u0007Name"})"), 400,
         "invalid_request"},
        {"invalid UTF-8 in a name",
         Json("PUT", "/v1/display-name", "{\"display_name\": \"Bad\xC0\xAFName\"}"), 400,
         "invalid_request"},
        {"a name too long",
         Json("PUT", "/v1/display-name", R"({"display_name": ")" + longName + R"("})"), 400,
         "invalid_request"},
        {"a broken escape in the path", Json("GET", "/v1/user-data/%zz", ""), 400,
         "invalid_request"},
        {"a size that is no number", Json("GET", "/v1/leaderboards/Experience?max=abc", ""), 400,
         "invalid_request"},
        {"an unknown profile field",
         Json("GET", "/v1/leaderboards/Experience?profile=user_data", ""), 400, "invalid_request"},
        {"an unknown path", Json("GET", "/v1/admin", ""), 404, "not_found"},
        {"outside /v1", Json("GET", "/", ""), 404, "not_found"},
        {"a wrong method", Json("DELETE", "/v1/user-data", ""), 405, "method_not_allowed"},
        {"a body over 64 KiB, not sent",
         "PUT /v1/user-data HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n", 413,
         "body_too_large"},
        {"a chunked body over 64 KiB",
         "PUT /v1/user-data HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n20000\r\n" +
             std::string(0x20000, 'x') + "\r\n0\r\n\r\n",
         413, "body_too_large"},
        {"a header over 8 KiB",
         "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(9000, 'f') + "\r\n\r\n",
         431, "header_too_large"},
        {"not HTTP at all", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15),
         400, "invalid_request"},
        {"a WebSocket upgrade elsewhere",
         "GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
         "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         404, "not_found"},
    };
    for (const auto& c : cases) {
        std::string answer = SendRaw(server->Port(), c.request);
        EXPECT_EQ(StatusOf(answer), c.status) << c.what << "\n" << answer.substr(0, 300);
        json body = BodyOf(answer);
        ASSERT_TRUE(body.is_object() && body.contains("error")) << c.what;
        EXPECT_EQ(body["error"]["code"], c.code) << c.what;
        EXPECT_FALSE(body["error"]["message"].get<std::string>().empty()) << c.what;
        EXPECT_EQ(DumpDatabase(DatabasePath()), before) << c.what;
    }
    // Still serving.
    Expect200(Call(http::verb::get, "/v1/user-data/" + me.AccountId, nullptr, me.Ticket));
}

// Each request is followed by one that must never be answered: after a framing error the
// server cannot know where the next request starts.
TEST_F(ServerHostileTest, AFramingErrorIsAnswered400AndNothingAfterItIsRead) {
    const std::string smuggled = "GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n";
    struct Case {
        std::string what;
        std::string request;
    };
    const std::vector<Case> cases = {
        {"an unknown transfer coding", "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n"},
        {"codings stacked in one field",
         "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n"},
        {"a coding before chunked",
         "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"},
        {"two Transfer-Encoding fields",
         "POST /v1/login/device HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
        {"a folded header line", "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Note: one\r\n two\r\n\r\n"},
        {"a folded line with a tab", "GET /v1/health HTTP/1.1\r\nHost: x\r\nX-Note: one\r\n\ttwo\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const std::string answer = SendRaw(server->Port(), c.request + smuggled);
        EXPECT_EQ(StatusOf(answer), 400u) << c.what << "\n" << answer.substr(0, 300);
        json body = BodyOf(answer);
        ASSERT_TRUE(body.is_object() && body.contains("error")) << c.what;
        EXPECT_EQ(body["error"]["code"], "invalid_request") << c.what;
        std::size_t answers = 0;
        for (std::size_t at = answer.find("HTTP/1.1 "); at != std::string::npos; at = answer.find("HTTP/1.1 ", at + 1))
            ++answers;
        EXPECT_EQ(answers, 1u) << c.what << ": the request after it was read";
    }
    // A well-formed chunked body is still read, and the next request on the connection too.
    const std::string chunked = "PUT /v1/avatar-url HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + me.Ticket +
                                "\r\nTransfer-Encoding: chunked\r\n\r\n12\r\n{\"url\": \"local/4\"}\r\n0\r\n\r\n";
    const std::string both = SendRaw(server->Port(), chunked + "GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(StatusOf(both), 200u) << both;
    EXPECT_NE(both.find("{\"status\":\"ok\"}"), std::string::npos) << both;
}

TEST_F(ServerHostileTest, AWebSocketUpgradeNeedsAProperKeyAndVersion13) {
    auto upgrade = [](const std::string& key, const std::string& version) {
        return "GET /v1/realtime HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
               "Sec-WebSocket-Version: " + version + "\r\nSec-WebSocket-Key: " + key + "\r\n\r\n";
    };
    struct Case {
        std::string what;
        std::string request;
        unsigned status;
        std::string code;
    };
    const std::vector<Case> cases = {
        {"a short key", upgrade("abc", "13"), 400, "invalid_request"},
        {"a key of 15 bytes", upgrade("dGhlIHNhbXBsZSBub25j", "13"), 400, "invalid_request"},
        {"a key that is not base64", upgrade("dGhlIHNhbXBsZSBub25jZ!==", "13"), 400, "invalid_request"},
        {"a key of 17 bytes", upgrade("dGhlIHNhbXBsZSBub25jZSE=", "13"), 400, "invalid_request"},
        {"version 12", upgrade("dGhlIHNhbXBsZSBub25jZQ==", "12"), 426, "upgrade_required"},
        {"no version", "GET /v1/realtime HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", 426, "upgrade_required"},
    };
    for (const Case& c : cases) {
        const std::string answer = SendRaw(server->Port(), c.request);
        EXPECT_EQ(StatusOf(answer), c.status) << c.what << "\n" << answer.substr(0, 300);
        json body = BodyOf(answer);
        ASSERT_TRUE(body.is_object() && body.contains("error")) << c.what << "\n" << answer;
        EXPECT_EQ(body["error"]["code"], c.code) << c.what;
        if (c.status == 426) {
            EXPECT_NE(answer.find("Sec-WebSocket-Version: 13\r\n"), std::string::npos) << c.what;
        }
    }
}

TEST_F(ServerHostileTest, AWrongMethodNamesTheRightOne) {
    Reply reply = Call(http::verb::get, "/v1/login/device");
    EXPECT_EQ(reply.Status, 405u);
    EXPECT_EQ(reply.Allow, "POST");
}

TEST_F(ServerHostileTest, QuotesAndSqlInTextsAreStoredAsPlainText) {
    const std::string sneaky = "x'); DROP TABLE accounts;--";
    Login other = LogIn(sneaky);
    EXPECT_TRUE(other.NewlyCreated);
    Expect200(Call(http::verb::put, "/v1/user-data", {{"data", {{sneaky, "' OR 1=1 --"}}}},
                   other.Ticket));
    Reply read = Call(http::verb::get, "/v1/user-data/" + other.AccountId, nullptr, other.Ticket);
    EXPECT_EQ(read.Body["data"][sneaky]["value"], "' OR 1=1 --");
    // The first account is still there and untouched.
    Reply mine = Call(http::verb::get, "/v1/user-data/" + me.AccountId, nullptr, me.Ticket);
    EXPECT_EQ(mine.Body["data"]["Theme"]["value"], "1000");
}

TEST_F(ServerHostileTest, TheLogHoldsNoSecrets) {
    Call(http::verb::post, "/v1/realtime-token", {{"app_id", "x"}}, me.Ticket);
    server->Stop();
    std::ifstream log(server->LogPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("POST /v1/realtime-token 200"), std::string::npos) << text;
    EXPECT_NE(text.find("PUT /v1/user-data 200"), std::string::npos) << text;
    EXPECT_EQ(text.find(me.Ticket), std::string::npos);
    EXPECT_EQ(text.find(me.Ticket.substr(0, 16)), std::string::npos);
}

}  // namespace

namespace {

using namespace ServerTests;

TEST(ServerRateLimit, AFloodFromOneAddressIsAnsweredTooManyAndTheBucketRefills) {
    TempFolder data;
    ServerProcess server(data.Path(), {"--rate-limit", "5"});
    int ok = 0, refused = 0;
    for (int i = 0; i < 30; ++i) {
        Reply reply = Send(server.Port(), http::verb::get, "/v1/health");
        if (reply.Status == 200) ++ok;
        if (reply.Status == 429) {
            ++refused;
            EXPECT_EQ(reply.ErrorCode(), "too_many_requests");
        }
    }
    EXPECT_EQ(ok + refused, 30);
    EXPECT_GE(ok, 10);  // the burst of twice the rate
    EXPECT_LT(ok, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Send(server.Port(), http::verb::get, "/v1/health").Status, 200u);
}

// Out of descriptors, the listener must neither spin on the failing accept nor give up on
// accepting: once some are free again it serves the next connection.
TEST(ServerDescriptorLimit, AtTheLimitTheServerWaitsInsteadOfSpinningAndServesAgainWhenFree) {
    TempFolder folder;
    ServerProcess server(folder.Path());
    ASSERT_EQ(Send(server.Port(), http::verb::get, "/v1/health").Status, 200u);
    const std::string proc = "/proc/" + std::to_string(server.Pid());
    auto openFiles = [&] {
        long count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(proc + "/fd"))
            ++count;
        return count;
    };
    auto cpuSeconds = [&] {
        std::ifstream stat(proc + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);  // user and system time
        return double(ticks) / double(sysconf(_SC_CLK_TCK));
    };
    rlimit limit{};
    ASSERT_EQ(prlimit(server.Pid(), RLIMIT_NOFILE, nullptr, &limit), 0);
    const rlimit original = limit;
    limit.rlim_cur = rlim_t(openFiles() + 2);
    ASSERT_EQ(prlimit(server.Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);

    // Two are accepted; the rest wait in the backlog while every accept fails.
    std::vector<int> held;
    for (int i = 0; i < 6; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        held.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = cpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A spinning accept loop burns a whole core here.
    EXPECT_LT(cpuSeconds() - before, 0.5);

    for (int fd : held) close(fd);
    ASSERT_EQ(prlimit(server.Pid(), RLIMIT_NOFILE, &original, nullptr), 0);
    EXPECT_EQ(Send(server.Port(), http::verb::get, "/v1/health").Status, 200u);
}

}  // namespace
