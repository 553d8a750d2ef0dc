// The limits an operator sets against floods: open connections per address and in all (kept
// below the open-file limit), new accounts per address and logins per account. Over a limit
// the server answers in the JSON error shape and goes on serving, /v1/health included.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "server_fixture.h"

namespace {

using namespace ServerTests;
using namespace std::chrono_literals;

// A connection that says nothing and stays open until closed.
int OpenIdle(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A realtime WebSocket that stays open (the upgrade answered, then silence).
int OpenWebSocket(unsigned short port) {
    const int fd = OpenIdle(port);
    const std::string upgrade =
        "GET /v1/realtime HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    if (fd < 0 || write(fd, upgrade.data(), upgrade.size()) != static_cast<ssize_t>(upgrade.size())) return -1;
    std::string answer;
    char chunk[512];
    while (answer.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 101", 0), 0u) << answer;
    return fd;
}

struct Held {
    std::vector<int> fds;
    ~Held() {
        for (int fd : fds) close(fd);
    }
};

TEST(ServerConnectionLimits, AConnectionOverALimitIsAnswered503WhileHealthStillAnswers) {
    struct Case {
        const char* what;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"per address", {"--max-connections-per-address", "3"}},
        {"in all", {"--max-connections", "3", "--max-connections-per-address", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder data;
        ServerProcess server(data.Path(), c.options);
        {
            Held held;
            held.fds = {OpenIdle(server.Port()), OpenIdle(server.Port()), OpenWebSocket(server.Port())};
            std::this_thread::sleep_for(200ms);
            Reply refused = Send(server.Port(), http::verb::get, "/v1/leaderboards/Experience");
            EXPECT_EQ(refused.Status, 503u) << refused.Raw;
            EXPECT_EQ(refused.ErrorCode(), "unavailable");
            EXPECT_FALSE(refused.Body["error"]["message"].get<std::string>().empty());
            EXPECT_EQ(Send(server.Port(), http::verb::get, "/v1/health").Status, 200u);
        }
        // Their places are free again once they close.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(Send(server.Port(), http::verb::get, "/v1/leaderboards/Experience").Status, 401u);
    }
}

TEST(ServerConnectionLimits, TheServerKeepsItsConnectionsBelowItsOpenFileLimit) {
    TempFolder data;
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
    rlimit low = mine;
    low.rlim_cur = 200;  // the server inherits it
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::unique_ptr<ServerProcess> server;
    try {
        server = std::make_unique<ServerProcess>(data.Path(), std::vector<std::string>{"--max-connections-per-address", "0"});
    } catch (...) {
        setrlimit(RLIMIT_NOFILE, &mine);
        throw;
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);

    Held held;
    for (int i = 0; i < 190; ++i) held.fds.push_back(OpenIdle(server->Port()));
    // Those over the limit that found no place to be answered in were closed at once; the
    // others had a moment to say something, and have been closed too by now.
    std::this_thread::sleep_for(2500ms);
    Reply refused = Send(server->Port(), http::verb::get, "/v1/leaderboards/Experience");
    EXPECT_EQ(refused.Status, 503u) << refused.Raw;
    EXPECT_EQ(refused.ErrorCode(), "unavailable");
    EXPECT_EQ(Send(server->Port(), http::verb::get, "/v1/health").Status, 200u);
    long open = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(server->Pid()) + "/fd"))
        ++open;
    EXPECT_LT(open, 200);
}

class ServerLoginLimits : public ServerFixture {
protected:
    void SetUp() override {
        serverOptions = {"--new-accounts-per-minute", "3", "--logins-per-minute", "2"};
        ServerFixture::SetUp();
    }
    unsigned LogInStatus(const std::string& device) {
        return Call(http::verb::post, "/v1/login/device", {{"device_id", device}}).Status;
    }
};

TEST_F(ServerLoginLimits, NewAccountsPerAddressAndLoginsPerAccountAreCountedAMinute) {
    for (const char* device : {"d1", "d2", "d3"}) EXPECT_EQ(LogInStatus(device), 200u) << device;
    Reply fourth = Call(http::verb::post, "/v1/login/device", {{"device_id", "fourth-device"}});
    EXPECT_EQ(fourth.Status, 429u);
    EXPECT_EQ(fourth.ErrorCode(), "too_many_requests");
    EXPECT_EQ(DumpDatabase(DatabasePath()).find("fourth-device"), std::string::npos);  // not created
    // A known device still logs in, up to its own limit (the login that created it aside);
    // other accounts are not held up.
    EXPECT_EQ(LogInStatus("d1"), 200u);
    EXPECT_EQ(LogInStatus("d1"), 200u);
    EXPECT_EQ(LogInStatus("d1"), 429u);
    EXPECT_EQ(LogInStatus("d2"), 200u);
}

TEST(ServerDefaultLimits, TheLimitsAreOnWithoutAnyOption) {
    TempFolder data;
    ServerProcess server(data.Path());
    int created = 0;
    unsigned last = 0;
    for (int i = 0; i < 31; ++i) {
        last = Send(server.Port(), http::verb::post, "/v1/login/device",
                    json{{"device_id", "device-" + std::to_string(i)}}.dump())
                   .Status;
        if (last == 200) ++created;
    }
    EXPECT_EQ(created, 30);
    EXPECT_EQ(last, 429u);
    // The login that created an account is not one of its own 30.
    for (int i = 0; i < 31; ++i) {
        const unsigned status =
            Send(server.Port(), http::verb::post, "/v1/login/device", json{{"device_id", "device-0"}}.dump()).Status;
        EXPECT_EQ(status, i < 30 ? 200u : 429u) << i;
    }
}

}  // namespace
