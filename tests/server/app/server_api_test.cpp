// Every call of the backend API against the real server, on each store (the SQLite file and
// PostgreSQL): the happy paths of a new account's life, what one account may not do to
// another, and the leaderboard's order and limits.
#include <algorithm>

#include "both_stores.h"

namespace {

using namespace ServerTests;

using ServerApiTest = BothStores;

TEST_P(ServerApiTest, ANewAccountIsCreatedWrittenAndReadBackThroughEveryCall) {
    Reply health = Call(http::verb::get, "/v1/health");
    Expect200(health);
    EXPECT_EQ(health.Body, (json{{"status", "ok"}}));

    Login me = LogIn("device-a");
    EXPECT_TRUE(me.NewlyCreated);
    EXPECT_EQ(me.Ticket.size(), 64u);  // 256 random bits in hex
    Login again = LogIn("device-a");
    EXPECT_FALSE(again.NewlyCreated);
    EXPECT_EQ(again.AccountId, me.AccountId);
    EXPECT_NE(again.Ticket, me.Ticket);

    const std::string& t = me.Ticket;
    Reply token = Call(http::verb::post, "/v1/realtime-token", {{"app_id", "draughts-rt"}}, t);
    Expect200(token);
    EXPECT_EQ(token.Body["token"].get<std::string>().size(), 64u);

    // "Coins" is the wallet's balance (a new account's 1000), never written by a client.
    Expect200(Call(http::verb::put, "/v1/user-data", {{"data", {{"Theme", "wood"}}}}, t));
    Expect200(Call(http::verb::put, "/v1/statistics",
                   {{"statistics",
                     {{{"name", "Streak"}, {"value", 100}},
                      {{"name", "Puzzles"}, {"value", 1}},
                      {{"name", "Streak"}, {"value", 200}}}}},
                   t));
    Reply name = Call(http::verb::put, "/v1/display-name", {{"display_name", "  Guest4711 "}}, t);
    Expect200(name);
    EXPECT_EQ(name.Body, (json{{"display_name", "Guest4711"}}));
    Expect200(Call(http::verb::put, "/v1/avatar-url", {{"url", "local/3"}}, t));

    Reply account = Call(http::verb::get,
                         "/v1/accounts/" + me.AccountId +
                             "?profile=avatar_url,display_name&statistics=true&user_data=true",
                         nullptr, t);
    Expect200(account);
    EXPECT_EQ(account.Body["profile"],
              (json{{"display_name", "Guest4711"}, {"avatar_url", "local/3"}}));
    EXPECT_EQ(account.Body["statistics"],
              (json::array({{{"name", "Puzzles"}, {"value", 1}},
                            {{"name", "Streak"}, {"value", 200}}})));
    EXPECT_EQ(account.Body["user_data"],
              (json{{"Coins", {{"value", "1000"}}}, {"Theme", {{"value", "wood"}}}}));

    Reply userData = Call(http::verb::get, "/v1/user-data/" + me.AccountId, nullptr, t);
    Expect200(userData);
    EXPECT_EQ(userData.Body["data"]["Coins"], (json{{"value", "1000"}}));
    // Path segments are percent-decoded: the same id spelt with escapes is the same account.
    std::string escaped;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : me.AccountId) {
        escaped += '%';
        escaped += kHex[c >> 4];
        escaped += kHex[c & 0xF];
    }
    EXPECT_EQ(Call(http::verb::get, "/v1/user-data/" + escaped, nullptr, t).Body, userData.Body);

    Reply top = Call(http::verb::get,
                     "/v1/leaderboards/Streak?start=0&max=100&profile=display_name,avatar_url",
                     nullptr, t);
    Expect200(top);
    ASSERT_EQ(top.Body["entries"].size(), 1u);
    EXPECT_EQ(top.Body["entries"][0],
              (json{{"position", 0},
                    {"account_id", me.AccountId},
                    {"display_name", "Guest4711"},
                    {"value", 200},
                    {"profile", {{"display_name", "Guest4711"}, {"avatar_url", "local/3"}}}}));

    Reply around = Call(http::verb::get, "/v1/leaderboards/Streak/around/" + me.AccountId +
                                             "?max=1&profile=statistics",
                        nullptr, t);
    Expect200(around);
    ASSERT_EQ(around.Body["entries"].size(), 1u);
    EXPECT_EQ(around.Body["entries"][0]["position"], 0);
    EXPECT_EQ(around.Body["entries"][0]["profile"]["statistics"], account.Body["statistics"]);

    Reply friends = Call(http::verb::get,
                         "/v1/friends?include_social=true&profile=display_name,avatar_url,last_login",
                         nullptr, t);
    Expect200(friends);
    EXPECT_EQ(friends.Body, (json{{"friends", json::array()}}));
}

TEST_P(ServerApiTest, AnAccountReadsAndWritesOnlyItsOwnData) {
    Login alice = LogIn("alice");
    Expect200(Call(http::verb::put, "/v1/user-data", {{"data", {{"Theme", "1000"}}}}, alice.Ticket));
    Login mallory = LogIn("mallory");

    for (const std::string& target :
         {"/v1/accounts/" + alice.AccountId + "?profile=display_name&user_data=true",
          "/v1/accounts/" + alice.AccountId, "/v1/user-data/" + alice.AccountId,
          std::string("/v1/user-data/NOSUCHACCOUNT")}) {
        Reply reply = Call(http::verb::get, target, nullptr, mallory.Ticket);
        EXPECT_EQ(reply.Status, 403u) << target;
        EXPECT_EQ(reply.ErrorCode(), "access_denied") << target;
        EXPECT_EQ(reply.Raw.find("1000"), std::string::npos) << target;
    }

    // Writes name no account: they land on the caller's own.
    Expect200(
        Call(http::verb::put, "/v1/user-data", {{"data", {{"Theme", "999999"}}}}, mallory.Ticket));
    Reply aliceData = Call(http::verb::get, "/v1/user-data/" + alice.AccountId, nullptr, alice.Ticket);
    EXPECT_EQ(aliceData.Body["data"]["Theme"]["value"], "1000");

    // A leaderboard shows others only by their public profile.
    Reply around = Call(http::verb::get, "/v1/leaderboards/Experience/around/" + alice.AccountId +
                                             "?max=2&profile=display_name",
                        nullptr, mallory.Ticket);
    Expect200(around);
    EXPECT_EQ(around.Raw.find("Theme"), std::string::npos);
    Reply unknown = Call(http::verb::get, "/v1/leaderboards/Experience/around/NOSUCHACCOUNT",
                         nullptr, mallory.Ticket);
    EXPECT_EQ(unknown.Status, 404u);
}

TEST_P(ServerApiTest, EveryCallButLoginAndHealthNeedsALiveTicket) {
    struct Case {
        http::verb method;
        std::string target;
        json body;
    };
    const std::vector<Case> cases = {
        {http::verb::post, "/v1/realtime-token", {{"app_id", "x"}}},
        {http::verb::get, "/v1/accounts/X?profile=display_name", nullptr},
        {http::verb::get, "/v1/user-data/X", nullptr},
        {http::verb::put, "/v1/user-data", {{"data", {{"Coins", "5"}}}}},
        {http::verb::put, "/v1/statistics", {{"statistics", json::array()}}},
        {http::verb::put, "/v1/display-name", {{"display_name", "Bob"}}},
        {http::verb::put, "/v1/avatar-url", {{"url", "local/1"}}},
        {http::verb::get, "/v1/leaderboards/Experience", nullptr},
        {http::verb::get, "/v1/leaderboards/Experience/around/X", nullptr},
        {http::verb::get, "/v1/friends", nullptr},
        {http::verb::post, "/v1/logout", nullptr},
    };
    LogIn("device-a");
    const std::string before = DumpStore();
    for (const auto& c : cases) {
        for (const std::string& ticket :
             std::vector<std::string>{"", "0123456789abcdef", std::string(64, 'a')}) {
            Reply reply = Call(c.method, c.target, c.body, ticket);
            EXPECT_EQ(reply.Status, 401u) << c.target << " with '" << ticket << "'";
            EXPECT_EQ(reply.ErrorCode(), "not_logged_in") << c.target;
        }
    }
    EXPECT_EQ(DumpStore(), before);
}

TEST_P(ServerApiTest, ALogOutEndsItsTicketAndRealtimeTokenWhileTheAccountsOtherSessionsGoOn) {
    Login phone = LogIn("device-a");
    Login tablet = LogIn("device-a");
    Expect200(Call(http::verb::post, "/v1/realtime-token", {{"app_id", "draughts-realtime"}}, phone.Ticket));
    Reply out = Call(http::verb::post, "/v1/logout", nullptr, phone.Ticket);
    Expect200(out);
    EXPECT_EQ(out.Body, json::object());
    for (const auto& [method, target] : std::vector<std::pair<http::verb, std::string>>{
             {http::verb::get, "/v1/user-data/" + phone.AccountId}, {http::verb::post, "/v1/logout"}}) {
        Reply after = Call(method, target, nullptr, phone.Ticket);
        EXPECT_EQ(after.Status, 401u) << target;
        EXPECT_EQ(after.ErrorCode(), "not_logged_in") << target;
    }
    const std::string stored = DumpStore();
    EXPECT_EQ(stored.substr(stored.find("[realtime_tokens]"), stored.find("[friends]") - stored.find("[realtime_tokens]")),
              "[realtime_tokens]\n");
    Expect200(Call(http::verb::get, "/v1/user-data/" + tablet.AccountId, nullptr, tablet.Ticket));
    EXPECT_EQ(Call(http::verb::get, "/v1/logout").Status, 405u);
}

// A hundred accounts from one address within a second: far more than the default limit.
class ServerLeaderboardTest : public BothStores {
protected:
    void SetUp() override {
        serverOptions = {"--new-accounts-per-minute", "0"};
        BothStores::SetUp();
    }
};

TEST_P(ServerLeaderboardTest, TheLeaderboardRanksByValueThenAgeAndHoldsAtMostAHundred) {
    // 105 accounts, created in order; values repeat so that ties are common. The last five
    // stand at 0 behind everyone with more. (A client-written statistic: the server computes
    // Experience from the matches it settles.)
    std::vector<Login> players;
    for (int i = 0; i < 105; ++i) {
        players.push_back(LogIn("player-" + std::to_string(i)));
        Expect200(Call(http::verb::put, "/v1/statistics",
                       {{"statistics", {{{"name", "Streak"}, {"value", i < 100 ? 100 * (i % 7) + 100 : 0}}}}},
                       players.back().Ticket));
    }
    std::vector<std::pair<int, int>> expected;  // (-value, creation index)
    for (int i = 0; i < 105; ++i) expected.push_back({i < 100 ? -(100 * (i % 7) + 100) : 0, i});
    std::sort(expected.begin(), expected.end());

    const std::string& t = players[0].Ticket;
    Reply top = Call(http::verb::get, "/v1/leaderboards/Streak?max=100", nullptr, t);
    Expect200(top);
    ASSERT_EQ(top.Body["entries"].size(), 100u);
    for (int p = 0; p < 100; ++p) {
        const json& entry = top.Body["entries"][p];
        EXPECT_EQ(entry["position"], p);
        EXPECT_EQ(entry["account_id"], players[expected[p].second].AccountId) << "position " << p;
        EXPECT_EQ(entry["value"], -expected[p].first);
    }

    Reply tail = Call(http::verb::get, "/v1/leaderboards/Streak?start=100&max=100", nullptr, t);
    Expect200(tail);
    ASSERT_EQ(tail.Body["entries"].size(), 5u);
    EXPECT_EQ(tail.Body["entries"][4]["account_id"], players[104].AccountId);
    EXPECT_EQ(tail.Body["entries"][4]["value"], 0);

    for (const char* size : {"101", "0", "-1"}) {
        Reply refused = Call(http::verb::get, std::string("/v1/leaderboards/Streak?max=") + size,
                             nullptr, t);
        EXPECT_EQ(refused.Status, 400u) << size;
        EXPECT_EQ(refused.Body["error"]["message"], "Leaderboard size must be between 1 and 100");
    }

    // Around the player: its own place with one result, a centred window with more.
    for (int p : {0, 13, 57, 104}) {
        const std::string& id = players[expected[p].second].AccountId;
        Reply own = Call(http::verb::get, "/v1/leaderboards/Streak/around/" + id + "?max=1",
                         nullptr, t);
        ASSERT_EQ(own.Body["entries"].size(), 1u);
        EXPECT_EQ(own.Body["entries"][0]["position"], p);
        EXPECT_EQ(own.Body["entries"][0]["account_id"], id);
    }
    const std::string& middle = players[expected[50].second].AccountId;
    Reply window = Call(http::verb::get, "/v1/leaderboards/Streak/around/" + middle + "?max=5",
                        nullptr, t);
    ASSERT_EQ(window.Body["entries"].size(), 5u);
    EXPECT_EQ(window.Body["entries"][0]["position"], 48);
    EXPECT_EQ(window.Body["entries"][2]["account_id"], middle);
    const std::string& last = players[expected[104].second].AccountId;
    Reply bottom = Call(http::verb::get, "/v1/leaderboards/Streak/around/" + last + "?max=5",
                        nullptr, t);
    ASSERT_EQ(bottom.Body["entries"].size(), 5u);
    EXPECT_EQ(bottom.Body["entries"][0]["position"], 100);
    EXPECT_EQ(bottom.Body["entries"][4]["account_id"], last);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerApiTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Stores, ServerLeaderboardTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
