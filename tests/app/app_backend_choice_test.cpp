// The draughts program itself, headless, against a real draughts-server: --backend makes the
// guest login create its account on that server; --offline and --in-process-backend leave
// the server untouched; the two backend choices cannot be combined.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/backend/http/http_backend_client.h"
#include "platform/services/device_id.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "support/server/server_process.h"

namespace BackendHttpTests {
namespace {

using TestSupport::ServerProcess;
using TestSupport::TempFolder;

using namespace std::chrono_literals;

pid_t Spawn(std::vector<std::string> args) {
    args.insert(args.begin(), DRAUGHTS_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits (bounded) for the program to end; its exit status, or -1 when it had to be killed.
int Reap(pid_t pid, std::chrono::seconds limit) {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether the server knows the device (a login that may not create the account).
Platform::BackendResult<Platform::AccountInfo> StoredAccount(const ServerProcess& server,
                                                             const std::string& device) {
    Platform::HttpBackendClient client({server.BaseUrl(), 1000ms, 3000ms});
    std::optional<Platform::BackendResult<Platform::LoginAnswer>> login;
    client.LoginWithDevice({"DRAUGHTS", device, false},
                           [&](const auto& result) { login = result; });
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!login && std::chrono::steady_clock::now() < end)
        if (Platform::MainThread().Drain() == 0) std::this_thread::sleep_for(1ms);
    if (!login || !login->Ok())
        return Platform::BackendResult<Platform::AccountInfo>::Failure(
            login ? *login->Error
                  : Platform::BackendError{Platform::BackendErrorCode::ServiceError, "no answer"});
    std::optional<Platform::BackendResult<Platform::AccountInfo>> info;
    client.GetAccountInfo(login->Value.AccountId, [&](const auto& result) { info = result; });
    while (!info && std::chrono::steady_clock::now() < end)
        if (Platform::MainThread().Drain() == 0) std::this_thread::sleep_for(1ms);
    return info ? *info
                : Platform::BackendResult<Platform::AccountInfo>::Failure(
                      Platform::BackendErrorCode::ServiceError, "no answer");
}

// The splash lasts 1.5 s; "Play as guest" is tapped at 2.5 s.
constexpr const char* kGuestScript = "at 2.50 tap 360 874\n";

TEST(AppBackendChoice, TheGuestLoginReachesTheServerOnlyWhenItIsTheChosenBackend) {
    Platform::SetLogToStderr(false);
    TempFolder folder;
    ServerProcess server(folder.Path());
    const std::string script = folder.Path() + "/guest.script";
    std::ofstream(script) << kGuestScript;

    struct Case {
        std::string name;
        std::vector<std::string> options;
        bool accountOnServer;
        std::string logLine;
        std::string endOfLogin;  // the line that marks the login's end
    };
    const std::vector<Case> cases = {
        {"server",
         {"--backend", server.Address()},
         true,
         "Game server: " + server.BaseUrl(),
         "Logged in as"},
        {"offline",
         {"--offline", "--backend", server.Address()},
         false,
         "Playing offline",
         "Playing offline"},
        {"in-process", {"--in-process-backend"}, false, "Game backend: in process", "Logged in as"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = folder.Path() + "/game-" + c.name;
        // The headless clock runs far ahead of the network, so the run is not bounded by
        // frames: it goes on until the login has ended (or 30 s pass), then it is stopped.
        std::vector<std::string> args = {"--headless", "--seed",   "3",        "--fixed-dt",
                                         "0.0166667",  "--frames", "10000000", "--data-dir",
                                         data,         "--script", script};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const pid_t game = Spawn(args);
        ASSERT_GT(game, 0);
        std::string log;
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (log.find(c.endOfLogin) == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(20ms);
            log = ReadFile(data + "/draughts.log");
        }
        kill(game, SIGTERM);
        Reap(game, 10s);
        ASSERT_NE(log.find(c.endOfLogin), std::string::npos) << log;
        EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        const auto stored = StoredAccount(server, Platform::DeviceId(data));
        if (c.accountOnServer) {
            ASSERT_TRUE(stored.Ok()) << stored.Error->Message;
            EXPECT_EQ(stored.Value.UserData.at("Coins"), "1000");
            EXPECT_EQ(stored.Value.Profile.DisplayName.rfind("Guest", 0), 0u);
            EXPECT_NE(log.find("Logged in as " + stored.Value.Profile.DisplayName),
                      std::string::npos);
        } else {
            ASSERT_FALSE(stored.Ok());
            EXPECT_EQ(stored.Error->Code, Platform::BackendErrorCode::NotFound);
        }
    }
    const pid_t both = Spawn({"--headless", "--frames", "1", "--data-dir", folder.Path() + "/both",
                              "--in-process-backend", "--backend", server.Address()});
    ASSERT_GT(both, 0);
    EXPECT_EQ(Reap(both, 30s), 2);
    Platform::SetLogToStderr(true);
}

}  // namespace
}  // namespace BackendHttpTests
