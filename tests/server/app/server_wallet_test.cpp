// The server-owned wallet through the real server: a client cannot write its coins or the
// match statistics, each coin source pays once per request id and once per reward, a match
// against the computer pays only a replayed win, the balance never goes below 0 however many
// requests race, and every change is a ledger row. The schema migration keeps every
// account's coins, and a restart refunds the stakes of matches left open.
#include <sqlite3.h>

#include <atomic>

#include "account_rules/wallet_service.h"
#include "rules/rules.h"
#include "both_stores.h"
#include "server/storage/postgres_account_store.h"
#include "server/storage/sqlite_account_store.h"
#include "server_fixture.h"
#include "support/server/decisive_game.h"

namespace {

using namespace ServerTests;

class ServerWalletTest : public ServerFixture {
protected:
    json Wallet(const Login& who) {
        Reply reply = Call(http::verb::get, "/v1/wallet", nullptr, who.Ticket);
        EXPECT_EQ(reply.Status, 200u) << reply.Raw;
        return reply.Body;
    }
    std::int64_t Balance(const Login& who) { return Wallet(who)["balance"].get<std::int64_t>(); }
    json Statistics(const Login& who) {
        Reply reply = Call(http::verb::get, "/v1/accounts/" + who.AccountId + "?statistics=true",
                           nullptr, who.Ticket);
        json byName = json::object();
        for (const auto& entry : reply.Body["statistics"]) byName[entry["name"]] = entry["value"];
        return byName;
    }
    Reply Post(const std::string& target, const json& body, const Login& who) {
        return Call(http::verb::post, target, body, who.Ticket);
    }
};

TEST_F(ServerWalletTest, ClientWritesOfCoinsAndExperienceAreRefusedAndNothingChanges) {
    Login me = LogIn("device-a");
    const std::string before = DumpDatabase(DatabasePath());
    struct Case {
        const char* what;
        http::verb method;
        const char* target;
        json body;
    };
    const Case cases[] = {
        {"coins", http::verb::put, "/v1/user-data", {{"data", {{"Coins", "999999999"}}}}},
        {"coins beside a client key", http::verb::put, "/v1/user-data",
         {{"data", {{"Theme", "olive"}, {"Coins", "5"}}}}},
        {"experience", http::verb::put, "/v1/statistics",
         {{"statistics", {{{"name", "Experience"}, {"value", 1000000}}}}}},
        {"games won beside a client statistic", http::verb::put, "/v1/statistics",
         {{"statistics", {{{"name", "Streak"}, {"value", 1}}, {{"name", "GameWon"}, {"value", 9}}}}}},
        {"games played", http::verb::put, "/v1/statistics",
         {{"statistics", {{{"name", "GamePlayed"}, {"value", 9}}}}}},
    };
    for (const Case& c : cases) {
        Reply reply = Call(c.method, c.target, c.body, me.Ticket);
        EXPECT_EQ(reply.Status, 403u) << c.what;
        EXPECT_EQ(reply.ErrorCode(), "server_owned") << c.what;
    }
    EXPECT_EQ(DumpDatabase(DatabasePath()), before);
    Reply data = Call(http::verb::get, "/v1/user-data/" + me.AccountId, nullptr, me.Ticket);
    EXPECT_EQ(data.Body["data"], (json{{"Coins", {{"value", "1000"}}}}));
    json wallet = Wallet(me);
    EXPECT_EQ(wallet["balance"], 1000);
    ASSERT_EQ(wallet["entries"].size(), 1u);
    EXPECT_EQ(wallet["entries"][0]["cause"], "welcome");
}

TEST_F(ServerWalletTest, TheSameDailyRewardTwicePaysOnce) {
    Login me = LogIn("device-a");
    Reply status = Call(http::verb::get, "/v1/daily-reward", nullptr, me.Ticket);
    Expect200(status);
    EXPECT_EQ(status.Body["day"], 1);
    EXPECT_EQ(status.Body["collectable"], true);
    EXPECT_EQ(status.Body["rewards"], (json{100, 150, 200, 300, 500, 750, 1000}));

    Reply first = Post("/v1/daily-reward/collect", {{"request_id", "d-1"}}, me);
    Expect200(first);
    EXPECT_EQ(first.Body, (json{{"day", 1}, {"change", 100}, {"balance", 1100}, {"repeated", false}}));
    Reply repeat = Post("/v1/daily-reward/collect", {{"request_id", "d-1"}}, me);
    Expect200(repeat);
    EXPECT_EQ(repeat.Body["repeated"], true);
    EXPECT_EQ(repeat.Body["balance"], 1100);
    Reply other = Post("/v1/daily-reward/collect", {{"request_id", "d-2"}}, me);
    EXPECT_EQ(other.Status, 409u);
    EXPECT_EQ(other.ErrorCode(), "already_done");

    json wallet = Wallet(me);
    EXPECT_EQ(wallet["balance"], 1100);
    ASSERT_EQ(wallet["entries"].size(), 2u);
    EXPECT_EQ(wallet["entries"][0]["cause"], "daily_reward");
    EXPECT_EQ(wallet["entries"][0]["change"], 100);
    EXPECT_EQ(wallet["entries"][0]["balance_after"], 1100);
    EXPECT_EQ(wallet["entries"][0]["reference"], "day 1");
}

TEST_F(ServerWalletTest, TheSameRewardTokenTwicePaysOnceAndNotBeforeTheVideoEnds) {
    Login me = LogIn("device-a");
    Reply start = Post("/v1/rewarded-video/start", {{"request_id", "v-1"}}, me);
    Expect200(start);
    EXPECT_EQ(start.Body["coins"], 300);
    EXPECT_EQ(start.Body["video_seconds"], 5);
    const std::string token = start.Body["reward_token"];
    Reply early = Post("/v1/rewarded-video/complete",
                       {{"request_id", "c-1"}, {"reward_token", token}}, me);
    EXPECT_EQ(early.Status, 409u);
    EXPECT_EQ(early.ErrorCode(), "too_early");

    std::this_thread::sleep_for(std::chrono::milliseconds(5100));
    Reply paid = Post("/v1/rewarded-video/complete",
                      {{"request_id", "c-1"}, {"reward_token", token}}, me);
    Expect200(paid);
    EXPECT_EQ(paid.Body, (json{{"change", 300}, {"balance", 1300}, {"repeated", false}}));
    Reply again = Post("/v1/rewarded-video/complete",
                       {{"request_id", "c-2"}, {"reward_token", token}}, me);
    EXPECT_EQ(again.Status, 409u);
    EXPECT_EQ(again.ErrorCode(), "already_done");
    Reply forged = Post("/v1/rewarded-video/complete",
                        {{"request_id", "c-3"}, {"reward_token", std::string(32, 'a')}}, me);
    EXPECT_EQ(forged.Status, 404u);
    EXPECT_EQ(Balance(me), 1300);
    EXPECT_EQ(Wallet(me)["entries"].size(), 2u);
}

TEST_F(ServerWalletTest, ACoinPackIsPaidFromTheServersCatalogueOncePerPurchase) {
    Login me = LogIn("device-a");
    Reply bought = Post("/v1/coin-packs/purchase",
                        {{"request_id", "p-1"}, {"product_id", 3}, {"purchase_token", "test-store:x1"}},
                        me);
    Expect200(bought);
    EXPECT_EQ(bought.Body["change"], 12000);
    Reply twice = Post("/v1/coin-packs/purchase",
                       {{"request_id", "p-2"}, {"product_id", 3}, {"purchase_token", "test-store:x1"}},
                       me);
    EXPECT_EQ(twice.ErrorCode(), "already_done");
    Reply unconfirmed = Post("/v1/coin-packs/purchase",
                             {{"request_id", "p-3"}, {"product_id", 3}, {"purchase_token", "free"}},
                             me);
    EXPECT_EQ(unconfirmed.Status, 402u);
    EXPECT_EQ(unconfirmed.ErrorCode(), "purchase_refused");
    EXPECT_EQ(Balance(me), 13000);
}

TEST_F(ServerWalletTest, TwoComputerMatchesAtOnceWithCoinsForOneTakeTheStakeOnce) {
    Login me = LogIn("device-a");
    // 1000 coins: half of a 2000 stake, once.
    constexpr int TRIES = 6;
    std::atomic<int> opened{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < TRIES; ++i)
        threads.emplace_back([&, i] {
            Reply reply = Send(server->Port(), http::verb::post, "/v1/computer-matches",
                               json{{"request_id", "o-" + std::to_string(i)},
                                    {"rule", "american"},
                                    {"stake", 2000}}
                                   .dump(),
                               me.Ticket);
            if (reply.Status == 200) ++opened;
            if (reply.Status == 409 && reply.ErrorCode() == "not_enough_coins") ++refused;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(opened.load(), 1);
    EXPECT_EQ(refused.load(), TRIES - 1);
    json wallet = Wallet(me);
    EXPECT_EQ(wallet["balance"], 0);
    ASSERT_EQ(wallet["entries"].size(), 2u);
    EXPECT_EQ(wallet["entries"][0]["cause"], "computer_stake");
    EXPECT_EQ(wallet["entries"][0]["change"], -1000);
}

TEST_F(ServerWalletTest, AComputerMatchPaysOnlyAReplayedWinAndTheServerCountsIt) {
    Login me = LogIn("device-a");
    Login rival = LogIn("device-b");
    const auto game = TestSupport::FindDecisiveGame(*Rules::Default().Find("american"), false);
    ASSERT_FALSE(game.Moves.empty());
    Reply open = Post("/v1/computer-matches",
                      {{"request_id", "o-1"}, {"rule", "american"}, {"stake", 500}}, me);
    Expect200(open);
    EXPECT_EQ(open.Body["change"], -250);
    EXPECT_EQ(open.Body["balance"], 750);
    const std::string result = "/v1/computer-matches/" + open.Body["match_id"].get<std::string>() +
                               "/result";

    auto illegal = game.Moves;
    illegal[illegal.size() / 2] = "1-32";  // no piece ever steps across the board
    Reply refused = Post(result, {{"outcome", "won"}, {"player", "black"}, {"moves", illegal}}, me);
    EXPECT_EQ(refused.Status, 422u) << refused.Raw;
    EXPECT_EQ(refused.ErrorCode(), "result_refused");
    Reply wrongColour =
        Post(result, {{"outcome", "won"}, {"player", "white"}, {"moves", game.Moves}}, me);
    EXPECT_EQ(wrongColour.ErrorCode(), "result_refused");
    Reply theft = Post(result, {{"outcome", "won"}, {"player", "black"}, {"moves", game.Moves}},
                       rival);
    EXPECT_EQ(theft.Status, 404u);
    EXPECT_EQ(Balance(me), 750);
    EXPECT_TRUE(Statistics(me).empty());

    Reply won = Post(result, {{"outcome", "won"}, {"player", "black"}, {"moves", game.Moves}}, me);
    Expect200(won);
    EXPECT_EQ(won.Body, (json{{"outcome", "won"}, {"paid", 500}, {"balance", 1250}, {"repeated", false}}));
    Reply repeat = Post(result, {{"outcome", "won"}, {"player", "black"}, {"moves", game.Moves}}, me);
    EXPECT_EQ(repeat.Body["repeated"], true);
    json wallet = Wallet(me);
    EXPECT_EQ(wallet["balance"], 1250);
    ASSERT_EQ(wallet["entries"].size(), 3u);
    EXPECT_EQ(wallet["entries"][0]["cause"], "computer_win");
    EXPECT_EQ(wallet["entries"][0]["reference"], open.Body["match_id"]);
    EXPECT_EQ(Statistics(me), (json{{"Experience", 100}, {"GamePlayed", 1}, {"GameWon", 1}}));

    // The experience leaderboard follows what the server decided.
    Reply top = Call(http::verb::get, "/v1/leaderboards/Experience?max=10", nullptr, rival.Ticket);
    ASSERT_EQ(top.Body["entries"].size(), 2u);
    EXPECT_EQ(top.Body["entries"][0]["account_id"], me.AccountId);
    EXPECT_EQ(top.Body["entries"][0]["value"], 100);
    EXPECT_EQ(top.Body["entries"][1]["value"], 0);
}

TEST_F(ServerWalletTest, AWonComputerMatchWithATakebackGivesBackOnlyThePlayersHalf) {
    Login me = LogIn("device-a");
    const auto game = TestSupport::FindDecisiveGame(*Rules::Default().Find("american"), false);
    ASSERT_FALSE(game.Moves.empty());
    Reply open = Post("/v1/computer-matches",
                      {{"request_id", "o-1"}, {"rule", "american"}, {"stake", 500}}, me);
    Expect200(open);
    const std::string result = "/v1/computer-matches/" + open.Body["match_id"].get<std::string>() +
                               "/result";
    const json won = {{"outcome", "won"}, {"player", "black"}, {"moves", game.Moves}};
    for (const json& bad : {json(-1), json(1.5), json("2"), json(100001)}) {
        json body = won;
        body["takebacks"] = bad;
        Reply refused = Post(result, body, me);
        EXPECT_EQ(refused.Status, 400u) << bad.dump() << " " << refused.Raw;
    }
    EXPECT_EQ(Balance(me), 750);
    json body = won;
    body["takebacks"] = 2;
    Reply paid = Post(result, body, me);
    Expect200(paid);
    EXPECT_EQ(paid.Body["paid"], 250);
    EXPECT_EQ(Balance(me), 1000);
    EXPECT_EQ(Statistics(me)["GameWon"], 1);
}

// What a server before the wallet wrote: the first schema, as it was shipped.
constexpr const char* FIRST_SCHEMA = R"sql(
    CREATE TABLE accounts (seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE,
        device_id TEXT NOT NULL UNIQUE, display_name TEXT NOT NULL DEFAULT '',
        avatar_url TEXT NOT NULL DEFAULT '', last_login_ms INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE user_data (account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (account_seq, key)) WITHOUT ROWID;
    CREATE TABLE statistics (account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        name TEXT NOT NULL, value INTEGER NOT NULL, written INTEGER NOT NULL,
        PRIMARY KEY (account_seq, name)) WITHOUT ROWID;
    CREATE INDEX statistics_rank ON statistics (name, value DESC, account_seq);
    CREATE TABLE sessions (ticket_hash TEXT PRIMARY KEY,
        account_seq INTEGER NOT NULL REFERENCES accounts(seq), expires_ms INTEGER NOT NULL)
        WITHOUT ROWID;
    CREATE INDEX sessions_expiry ON sessions (expires_ms);
    CREATE TABLE realtime_tokens (account_seq INTEGER PRIMARY KEY REFERENCES accounts(seq),
        token_hash TEXT NOT NULL, expires_ms INTEGER NOT NULL);
    CREATE TABLE friends (account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        friend_seq INTEGER NOT NULL REFERENCES accounts(seq),
        PRIMARY KEY (account_seq, friend_seq)) WITHOUT ROWID;
    PRAGMA user_version = 1;
)sql";

TEST_F(ServerWalletTest, TheMigrationMakesEveryAccountsCoinsItsBalance) {
    server->Stop();
    std::filesystem::remove(DatabasePath());
    struct Old {
        const char* device;
        const char* coins;  // null: no "Coins" key
        std::int64_t balance;
    };
    const Old olds[] = {{"rich", "250000", 250000}, {"poor", "0", 0}, {"plain", "1000", 1000},
                        {"none", nullptr, 0},       {"damaged", "12abc", 0}, {"negative", "-40", 0},
                        {"huge", "99999999999", 2147483647}};
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, FIRST_SCHEMA, nullptr, nullptr, nullptr), SQLITE_OK);
    int seq = 0;
    for (const Old& old : olds) {
        ++seq;
        std::string sql = "INSERT INTO accounts (seq, id, device_id) VALUES (" +
                          std::to_string(seq) + ", 'ACC" + std::to_string(seq) + "', '" +
                          old.device + "');";
        if (old.coins)
            sql += "INSERT INTO user_data VALUES (" + std::to_string(seq) + ", 'Coins', '" +
                   old.coins + "');";
        sql += "INSERT INTO user_data VALUES (" + std::to_string(seq) + ", 'Theme', 'olive');";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);

    server = std::make_unique<ServerProcess>(data.Path());
    for (const Old& old : olds) {
        Login login = LogIn(old.device);
        EXPECT_FALSE(login.NewlyCreated) << old.device;
        json wallet = Wallet(login);
        EXPECT_EQ(wallet["balance"], old.balance) << old.device;
        ASSERT_EQ(wallet["entries"].size(), 1u) << old.device;
        EXPECT_EQ(wallet["entries"][0]["cause"], "migration");
        EXPECT_EQ(wallet["entries"][0]["balance_after"], old.balance);
        Reply userData = Call(http::verb::get, "/v1/user-data/" + login.AccountId, nullptr,
                              login.Ticket);
        EXPECT_EQ(userData.Body["data"],
                  (json{{"Coins", {{"value", std::to_string(old.balance)}}},
                        {"Theme", {{"value", "olive"}}}}))
            << old.device;
    }
}

// A restart of a lone node refunds on either store (with Redis, the open holds may be other
// nodes' live matches, so a node of a cluster leaves them).
class ServerRestartRefundTest : public BothStores {
protected:
    std::int64_t Balance(const Login& who) {
        return Call(http::verb::get, "/v1/wallet", nullptr, who.Ticket).Body["balance"].get<std::int64_t>();
    }
    std::shared_ptr<AccountRules::AccountStore> OpenStore() const {
        if (!postgresUri.empty()) return std::make_shared<Server::PostgresAccountStore>(postgresUri, 2);
        return std::make_shared<Server::SqliteAccountStore>(DatabasePath());
    }
};

TEST_P(ServerRestartRefundTest, AStartRefundsTheStakesOfMatchesAStoppedServerLeftOpen) {
    Login a = LogIn("device-a");
    Login b = LogIn("device-b");
    server->Stop();
    {
        AccountRules::WalletService wallet(OpenStore(), {}, nullptr);
        ASSERT_TRUE(wallet.HoldStakes("room-7", a.AccountId, b.AccountId, 400).Ok());
        ASSERT_TRUE(wallet.HoldStakes("room-8", a.AccountId, b.AccountId, 100).Ok());
        ASSERT_TRUE(wallet.Settle("room-8", b.AccountId, "time_up").Ok());
    }
    server = std::make_unique<ServerProcess>(data.Path(), serverOptions);
    a = LogIn("device-a");
    b = LogIn("device-b");
    json walletA = Call(http::verb::get, "/v1/wallet", nullptr, a.Ticket).Body;
    EXPECT_EQ(walletA["balance"], 950);
    EXPECT_EQ(walletA["entries"][0]["cause"], "stake_refund");
    EXPECT_EQ(walletA["entries"][0]["reference"], "room-7");
    EXPECT_EQ(walletA["entries"][0]["change"], 200);
    EXPECT_EQ(Balance(b), 1050);
    // Once: the next start finds nothing open.
    server->Stop();
    server = std::make_unique<ServerProcess>(data.Path(), serverOptions);
    EXPECT_EQ(Balance(LogIn("device-a")), 950);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerRestartRefundTest, ::testing::Values("Sqlite", "Postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
