// Two game processes and the real server on loopback: a whole match, a time-up, an opponent
// leaving, a rematch and a short drop that resumes. Each process logs its board at every
// turn start; the two logs must agree turn by turn.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/server/server_process.h"

namespace {

using TestSupport::ServerProcess;
using TestSupport::TempFolder;

// One headless game process with its own data folder (its own device and account).
class GameProcess {
public:
    GameProcess(const std::string& folder, const std::string& server,
                std::vector<std::string> plan) {
        std::filesystem::create_directories(folder);
        _folder = folder;
        _log = folder + "/autopilot.log";
        std::vector<std::string> args = {
            AUTOPILOT_PATH,    "--headless",
            "--backend",       server,
            "--data-dir",      folder,
            "--autopilot-log", _log,
            "--seed",          std::to_string(std::hash<std::string>{}(folder) % 1000)};
        args.insert(args.end(), plan.begin(), plan.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = folder + "/stdout.log";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GameProcess() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    // The exit status, or -1 when it had to be killed after `limit`.
    int Wait(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (_pid > 0 && std::chrono::steady_clock::now() < end) {
            if (waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    // The device's own log (its stdout and stderr), for a failure's report.
    std::string Output() const {
        std::ifstream in(_folder + "/stdout.log");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.size() > 20000 ? "..." + text.substr(text.size() - 20000) : text;
    }
    std::vector<std::string> Lines(const std::string& prefix = "") const {
        std::ifstream in(_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    bool Has(const std::string& line) const {
        for (const auto& l : Lines())
            if (l == line) return true;
        return false;
    }

private:
    pid_t _pid = -1;
    std::string _folder;
    std::string _log;
};

class OnlineEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override { server = std::make_unique<ServerProcess>(serverData.Path()); }

    // A failure in CI is read from its output alone: show what both devices logged.
    void TearDown() override {
        if (!HasFailure()) return;
        for (const auto& [name, device] : {std::pair<const char*, GameProcess*>{"A", a.get()},
                                            std::pair<const char*, GameProcess*>{"B", b.get()}})
            if (device)
                std::cout << "---- device " << name << " log ----\n" << device->Output() << '\n';
    }

    // Both processes, started together; waits for both to quit by themselves.
    void Play(std::vector<std::string> planA, std::vector<std::string> planB,
              std::chrono::seconds limit = std::chrono::seconds(200)) {
        a = std::make_unique<GameProcess>(games.Path() + "/a", server->Address(), planA);
        b = std::make_unique<GameProcess>(games.Path() + "/b", server->Address(), planB);
        EXPECT_EQ(a->Wait(limit), 0) << "device A did not end cleanly";
        EXPECT_EQ(b->Wait(limit), 0) << "device B did not end cleanly";
    }

    // Two devices that each fell back to the computer would log look-alike matches.
    void ExpectBothOnline() {
        for (const GameProcess* device : {a.get(), b.get()}) {
            const auto matches = device->Lines("match ");
            EXPECT_FALSE(matches.empty());
            for (const auto& line : matches) EXPECT_TRUE(line.ends_with(" online")) << line;
        }
    }

    // Both boards equal after every turn, and the match was really played.
    void ExpectSameBoards(std::size_t minimumTurns) {
        ExpectBothOnline();
        const auto turnsA = a->Lines("turn ");
        const auto turnsB = b->Lines("turn ");
        EXPECT_GE(turnsA.size(), minimumTurns);
        EXPECT_EQ(turnsA, turnsB);
        EXPECT_EQ(a->Lines("match "), b->Lines("match "));
    }

    TempFolder serverData;
    TempFolder games;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<GameProcess> a, b;
};

TEST_F(OnlineEndToEndTest, TwoDevicesPlayAWholeMatchToTheSameResult) {
    Play({"--autopilot-matches", "1"}, {"--autopilot-matches", "1"}, std::chrono::seconds(280));
    ExpectSameBoards(10);
    const auto overA = a->Lines("over ");
    ASSERT_EQ(overA.size(), 1u);
    EXPECT_EQ(overA, b->Lines("over "));
    const auto resultA = a->Lines("result ");
    const auto resultB = b->Lines("result ");
    ASSERT_EQ(resultA.size(), 1u);
    ASSERT_EQ(resultB.size(), 1u);
    // Random moves may also end in a draw by the variant's rules, never in a time-out.
    const std::string reason = overA[0].substr(overA[0].rfind(' ') + 1);
    if (overA[0].starts_with("over draw ")) {
        EXPECT_TRUE(reason == "4" || reason == "5") << overA[0] << ": a draw by repetition or the move rule";
        EXPECT_EQ(resultA, (std::vector<std::string>{"result loss"})) << "neither device won";
        EXPECT_EQ(resultB, resultA);
    } else {
        EXPECT_EQ(reason, "0") << overA[0] << ": a side without moves, not a time-out";
        EXPECT_NE(resultA[0], resultB[0]) << "one device won, the other lost";
    }
}

TEST_F(OnlineEndToEndTest, ATimeUpEndsTheMatchOnBothDevicesWithTheSameLoser) {
    Play({"--autopilot-stall-at", "3"}, {});
    ExpectSameBoards(5);
    const auto overA = a->Lines("over ");
    ASSERT_EQ(overA.size(), 1u);
    EXPECT_EQ(overA, b->Lines("over "));
    EXPECT_EQ(overA[0].substr(overA[0].size() - 2), " 2");
    EXPECT_TRUE(a->Has("result loss"));
    EXPECT_TRUE(b->Has("result win"));
}

TEST_F(OnlineEndToEndTest, TheOpponentLeavingIsAWinForTheOneWhoStays) {
    Play({"--autopilot-leave-at", "3"}, {});
    ExpectBothOnline();
    EXPECT_TRUE(a->Has("leaving"));
    EXPECT_TRUE(b->Has("result win"));
    EXPECT_TRUE(a->Lines("result ").empty());
    const auto turnsA = a->Lines("turn ");
    const auto turnsB = b->Lines("turn ");
    ASSERT_GE(turnsB.size(), turnsA.size());
    EXPECT_EQ(std::vector<std::string>(turnsB.begin(), turnsB.begin() + turnsA.size()), turnsA);
}

TEST_F(OnlineEndToEndTest, BothAskingToPlayAgainPlaysASecondMatchInTheSameRoom) {
    Play({"--autopilot-stall-at", "2", "--autopilot-matches", "2"}, {"--autopilot-matches", "2"});
    EXPECT_EQ(a->Lines("match ").size(), 2u);
    ExpectSameBoards(4);
    EXPECT_EQ(a->Lines("over ").size(), 2u);
    EXPECT_EQ(a->Lines("over "), b->Lines("over "));
}

// The device that asks later has been told, before it asks, that the other one wants a
// rematch.
TEST_F(OnlineEndToEndTest, TheLaterOfTheTwoIsToldThatItsOpponentWantsARematch) {
    Play({"--autopilot-stall-at", "2", "--autopilot-matches", "2"},
         {"--autopilot-matches", "2", "--autopilot-rematch-after", "8"});
    EXPECT_EQ(a->Lines("match ").size(), 2u);
    const auto statusA = a->Lines("status ");
    const auto statusB = b->Lines("status ");
    ASSERT_EQ(statusB.size(), 1u);
    EXPECT_EQ(statusB[0], "status Your opponent wants a rematch");
    ASSERT_EQ(statusA.size(), 1u);
    // The first to ask was told nothing of a rematch: its line keeps the coins after the match.
    EXPECT_EQ(statusA[0].rfind("status Your coins: ", 0), 0u) << statusA[0];
}

// The server stops and starts again (a restart, the seats of the old one gone with it):
// both devices make their realtime connection again by themselves and meet online, rather
// than ending up against the computer or never getting to the search.
TEST_F(OnlineEndToEndTest, AfterAServerRestartBothDevicesConnectAgainAndMeetOnline) {
    const std::vector<std::string> planA = {"--autopilot-online-after", "60",
                                            "--autopilot-stall-at", "3"};
    const std::vector<std::string> planB = {"--autopilot-online-after", "60"};
    a = std::make_unique<GameProcess>(games.Path() + "/a", server->Address(), planA);
    b = std::make_unique<GameProcess>(games.Path() + "/b", server->Address(), planB);
    // Both log in and connect within a few seconds; then the restart, long before either
    // taps online (60 s of engine time, 15 s of real time at the autopilot's pace).
    const auto connected = [&] { return a->Has("connected") && b->Has("connected"); };
    for (int i = 0; i < 100 && !connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(connected()) << "the devices never connected the first time";
    const std::string port = std::to_string(server->Port());
    EXPECT_EQ(server->Stop(), 0);
    server.reset();
    server = std::make_unique<ServerProcess>(serverData.Path(),
                                             std::vector<std::string>{"--listen", "127.0.0.1:" + port});
    EXPECT_EQ(a->Wait(std::chrono::seconds(200)), 0) << "device A did not end cleanly";
    EXPECT_EQ(b->Wait(std::chrono::seconds(200)), 0) << "device B did not end cleanly";
    for (const GameProcess* device : {a.get(), b.get()})
        EXPECT_GE(device->Lines("connected").size(), 2u) << "no second connection";
    ExpectSameBoards(3);
    EXPECT_TRUE(a->Has("result loss"));
    EXPECT_TRUE(b->Has("result win"));
}

TEST_F(OnlineEndToEndTest, AShortDropInMidMatchResumesUnnoticed) {
    Play({"--autopilot-drop-at", "2", "--autopilot-stall-at", "5"}, {});
    EXPECT_TRUE(a->Has("dropped"));
    ExpectSameBoards(8);
    EXPECT_EQ(a->Lines("over "), b->Lines("over "));
    EXPECT_TRUE(a->Has("result loss"));
    EXPECT_TRUE(b->Has("result win"));
    const auto resumed = a->Lines("resumed ");
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_GE(std::stoi(resumed[0].substr(8)), 1) << "the drop was not resumed";
}

}  // namespace
