// What the server has answered stays stored: across a clean stop, across a kill with no
// chance to tidy up, and with many writers at once. The schema version is checked at start.
#include <sqlite3.h>

#include "server_fixture.h"

namespace {

using namespace ServerTests;

using ServerDurabilityTest = ServerFixture;

TEST_F(ServerDurabilityTest, EveryAcknowledgedWriteSurvivesAKill) {
    // Eight devices write in parallel; each write counts only once it was answered 200.
    constexpr int DEVICES = 8, WRITES = 25;
    std::vector<Login> logins;
    for (int d = 0; d < DEVICES; ++d) logins.push_back(LogIn("device-" + std::to_string(d)));
    std::vector<int> acknowledged(DEVICES, 0);
    std::vector<std::thread> writers;
    for (int d = 0; d < DEVICES; ++d)
        writers.emplace_back([&, d] {
            for (int w = 1; w <= WRITES; ++w) {
                Reply reply = Send(server->Port(), http::verb::put, "/v1/user-data",
                                   json{{"data", {{"Progress", std::to_string(w)}}}}.dump(),
                                   logins[d].Ticket);
                if (reply.Status != 200) return;
                acknowledged[d] = w;
            }
        });
    for (auto& writer : writers) writer.join();
    server->Kill();

    server = std::make_unique<ServerProcess>(data.Path());
    for (int d = 0; d < DEVICES; ++d) {
        EXPECT_EQ(acknowledged[d], WRITES) << "device " << d;
        Reply read = Call(http::verb::get, "/v1/user-data/" + logins[d].AccountId, nullptr,
                          logins[d].Ticket);  // the session survives the restart too
        ASSERT_EQ(read.Status, 200u) << read.Raw;
        EXPECT_EQ(read.Body["data"]["Progress"]["value"], std::to_string(acknowledged[d]));
    }
}

TEST_F(ServerDurabilityTest, AStopWhileWritesAreInFlightAnswersOrRefusesEachAndLosesNoAnsweredOne) {
    constexpr int DEVICES = 6;
    std::vector<Login> logins;
    for (int d = 0; d < DEVICES; ++d) logins.push_back(LogIn("device-" + std::to_string(d)));
    std::vector<int> acknowledged(DEVICES, 0);
    std::vector<std::thread> writers;
    for (int d = 0; d < DEVICES; ++d)
        writers.emplace_back([&, d] {
            for (int w = 1; w <= 2000; ++w) {
                try {
                    Reply reply = Send(server->Port(), http::verb::put, "/v1/user-data",
                                       json{{"data", {{"Progress", std::to_string(w)}}}}.dump(),
                                       logins[d].Ticket);
                    if (reply.Status != 200) return;
                    acknowledged[d] = w;
                } catch (const std::exception&) {
                    return;  // refused or cut off by the stop: not acknowledged
                }
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server->Stop(), 0);
    for (auto& writer : writers) writer.join();

    server = std::make_unique<ServerProcess>(data.Path());
    for (int d = 0; d < DEVICES; ++d) {
        EXPECT_GT(acknowledged[d], 0) << "device " << d;
        Reply read = Call(http::verb::get, "/v1/user-data/" + logins[d].AccountId, nullptr,
                          logins[d].Ticket);
        ASSERT_EQ(read.Status, 200u) << read.Raw;
        // The last answered write is stored; one more may have been stored after its
        // answer was cut off.
        int stored = std::stoi(read.Body["data"]["Progress"]["value"].get<std::string>());
        EXPECT_GE(stored, acknowledged[d]) << "device " << d;
        EXPECT_LE(stored, acknowledged[d] + 1) << "device " << d;
    }
}

TEST_F(ServerDurabilityTest, ACleanStopExitsWithZeroAndTheNextStartFindsEverything) {
    Login me = LogIn("device-a");
    Expect200(Call(http::verb::put, "/v1/display-name", {{"display_name", "Keeper"}}, me.Ticket));
    Expect200(Call(http::verb::put, "/v1/statistics",
                   {{"statistics", {{{"name", "Streak"}, {"value", 300}}}}}, me.Ticket));
    EXPECT_EQ(server->Stop(), 0);

    server = std::make_unique<ServerProcess>(data.Path());
    Login back = LogIn("device-a");
    EXPECT_FALSE(back.NewlyCreated);
    EXPECT_EQ(back.AccountId, me.AccountId);
    Reply account = Call(http::verb::get,
                         "/v1/accounts/" + me.AccountId + "?profile=display_name&statistics=true",
                         nullptr, back.Ticket);
    EXPECT_EQ(account.Body["profile"]["display_name"], "Keeper");
    EXPECT_EQ(account.Body["statistics"][0]["value"], 300);
}

TEST_F(ServerDurabilityTest, ADatabaseFromANewerServerIsRefusedAndLeftAlone) {
    server->Stop();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const std::string before = DumpDatabase(DatabasePath());
    EXPECT_THROW(ServerProcess{data.Path()}, std::runtime_error);
    EXPECT_EQ(DumpDatabase(DatabasePath()), before);
}

}  // namespace
