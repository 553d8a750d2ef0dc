// The store contract, run against every store so that the in-process backend and the server
// cannot drift apart: device logins, the leaderboard order and positions, the user-data
// merge and its cap, statistics in order, friends, the wallet's transactions and holds, a
// purchase token paid once whichever accounts bring it; and for SQLite and PostgreSQL, a
// reopened store and the tokens a database from before kept per account. PostgreSQL runs on
// a throw-away cluster; where it cannot start, its cases skip.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include <map>

#include "account_rules/memory_account_store.h"
#include "account_rules/wallet_service.h"
#ifdef DRAUGHTS_WITH_SQLITE_STORE
#include "server/storage/postgres_account_store.h"
#include "server/storage/sqlite_account_store.h"
#include "server/storage/sqlite_connection.h"
#include "support/postgres/postgres_cluster.h"
#endif

namespace {

using namespace AccountRules;

struct StoreMaker {
    std::string name;
    // Makes a store on the given folder (the same folder gives the same data where the
    // store keeps any).
    std::function<std::shared_ptr<AccountStore>(const std::string& folder)> make;
    bool persistent;
    // Why the store cannot be had on this machine; empty when it can.
    std::function<std::string()> unavailable = [] { return std::string(); };
    // Runs SQL on the database of the folder (closed stores only), and the SQL that takes a
    // database back to schema version 2; for the stores that keep one.
    std::function<void(const std::string& folder, const std::string& sql)> execute = {};
    std::string backToVersion2 = {};
};

// Names the store in test output instead of dumping its bytes.
void PrintTo(const StoreMaker& maker, std::ostream* out) {
    *out << maker.name;
}

#ifdef DRAUGHTS_WITH_SQLITE_STORE
// One database per test folder, so a reopened store finds its data.
std::string PostgresUri(const std::string& folder) {
    static std::map<std::string, std::string> databases;
    auto& uri = databases[folder];
    if (uri.empty()) uri = TestSupport::PostgresCluster::Shared().NewDatabase();
    return uri;
}
#endif

std::vector<StoreMaker> Stores() {
    std::vector<StoreMaker> stores = {
        {"Memory", [](const std::string&) { return std::make_shared<MemoryAccountStore>(); },
         false}};
#ifdef DRAUGHTS_WITH_SQLITE_STORE
    stores.push_back({"Sqlite",
                      [](const std::string& folder) {
                          return std::make_shared<Server::SqliteAccountStore>(folder +
                                                                              "/accounts.sqlite3");
                      },
                      true, [] { return std::string(); },
                      [](const std::string& folder, const std::string& sql) {
                          Server::SqliteConnection(folder + "/accounts.sqlite3", false)
                              .Execute(sql);
                      },
                      "DROP TABLE purchase_tokens; PRAGMA user_version = 2;"});
    stores.push_back({"Postgres",
                      [](const std::string& folder) {
                          return std::make_shared<Server::PostgresAccountStore>(
                              PostgresUri(folder), 4);
                      },
                      true, [] { return TestSupport::PostgresCluster::Shared().Reason(); },
                      [](const std::string& folder, const std::string& sql) {
                          Server::PostgresConnection(PostgresUri(folder)).Execute(sql);
                      },
                      "DROP TABLE purchase_tokens; DROP FUNCTION draughts_login_device; "
                      "DROP FUNCTION draughts_merge_user_data; "
                      "UPDATE schema_version SET version = 2;"});
#endif
    return stores;
}

class AccountStoreContract : public ::testing::TestWithParam<StoreMaker> {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-store-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        if (auto why = GetParam().unavailable(); !why.empty()) GTEST_SKIP() << why;
        store = GetParam().make(folder);
    }
    void TearDown() override {
        store.reset();
        std::filesystem::remove_all(folder);
    }

    std::string Create(const std::string& id) {
        auto outcome = store->LoginDevice({id, "device-" + id, {"Experience"}}, true,
                                          {"hash-" + id, Clock::now() + std::chrono::hours(1)},
                                          Clock::now());
        EXPECT_TRUE(outcome && outcome->NewlyCreated);
        return id;
    }

    std::vector<std::string> Board(const std::string& statistic, std::int64_t start = 0,
                                   std::size_t count = 100) {
        std::vector<std::string> ids;
        for (const auto& entry : store->LeaderboardSlice(statistic, start, count))
            ids.push_back(entry.Profile.AccountId);
        return ids;
    }

    std::string folder;
    std::shared_ptr<AccountStore> store;
};

TEST_P(AccountStoreContract, DeviceLoginsCreateOnceAndNeverWhenNotAsked) {
    NewSession session{"h1", Clock::now() + std::chrono::hours(1)};
    auto none = store->LoginDevice({"A1", "dev", {"Experience"}}, false, session, Clock::now());
    EXPECT_FALSE(none);
    EXPECT_EQ(store->AccountCount(), 0u);
    EXPECT_FALSE(store->FindSession("h1"));

    auto first = store->LoginDevice({"A1", "dev", {"Experience"}}, true, session, Clock::now());
    auto again = store->LoginDevice({"A2", "dev", {"Experience"}}, true,
                                    {"h2", Clock::now() + std::chrono::hours(1)}, Clock::now());
    ASSERT_TRUE(first && again);
    EXPECT_TRUE(first->NewlyCreated);
    EXPECT_FALSE(again->NewlyCreated);
    EXPECT_EQ(again->AccountId, "A1");
    EXPECT_EQ(store->AccountCount(), 1u);
    EXPECT_EQ(store->FindSession("h1")->AccountId, "A1");
    EXPECT_EQ(store->FindSession("h2")->AccountId, "A1");

    // The ranked zero puts the account on the board without counting as written.
    auto account = store->FindAccountByDevice("dev");
    ASSERT_TRUE(account);
    EXPECT_TRUE(account->Statistics.empty());
    auto board = store->LeaderboardSlice("Experience", 0, 10);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].Value, 0);
    EXPECT_TRUE(board[0].Statistics.empty());
}

TEST_P(AccountStoreContract, RemovingASessionEndsItAndTheAccountsRealtimeTokenOnly) {
    const auto later = Clock::now() + std::chrono::hours(1);
    ASSERT_TRUE(store->LoginDevice({"A1", "dev-1", {}}, true, {"h1", later}, Clock::now()));
    ASSERT_TRUE(store->LoginDevice({"A1", "dev-1", {}}, true, {"h2", later}, Clock::now()));
    ASSERT_TRUE(store->LoginDevice({"B1", "dev-2", {}}, true, {"h3", later}, Clock::now()));
    store->PutRealtimeToken("A1", {"t1", later});
    store->PutRealtimeToken("B1", {"t2", later});
    store->RemoveSession("h1");
    store->RemoveSession("unknown");
    EXPECT_FALSE(store->FindSession("h1"));
    EXPECT_FALSE(store->FindRealtimeToken("A1"));
    EXPECT_TRUE(store->FindSession("h2"));
    EXPECT_TRUE(store->FindSession("h3"));
    EXPECT_TRUE(store->FindRealtimeToken("B1"));
}

TEST_P(AccountStoreContract, LeaderboardOrderIsValueThenAgeAndPositionsAgreeWithPages) {
    // Created in this order with these values (E never writes one and stays at 0).
    const std::vector<std::pair<std::string, std::optional<int>>> accounts = {
        {"A", 300}, {"B", 500}, {"C", 300}, {"D", -20}, {"E", std::nullopt}, {"F", 0}, {"G", 500}};
    for (const auto& [id, value] : accounts) {
        Create(id);
        if (value) store->SetStatistics(id, {{"Experience", *value}});
    }
    const std::vector<std::string> order = {"B", "G", "A", "C", "E", "F", "D"};
    EXPECT_EQ(Board("Experience"), order);
    EXPECT_EQ(Board("Experience", 2, 3), (std::vector<std::string>{"A", "C", "E"}));
    EXPECT_TRUE(Board("Experience", 7, 3).empty());
    for (std::size_t p = 0; p < order.size(); ++p)
        EXPECT_EQ(store->LeaderboardPosition("Experience", order[p]), std::int64_t(p)) << order[p];

    // A change moves the account, and only the written statistics travel with the entries.
    store->SetStatistics("D", {{"Experience", 400}, {"GameWon", 2}});
    EXPECT_EQ(store->LeaderboardPosition("Experience", "D"), 2);
    auto entries = store->LeaderboardSlice("Experience", 2, 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Statistics, (StatisticsMap{{"Experience", 400}, {"GameWon", 2}}));

    // An unranked statistic lists only those who hold it.
    EXPECT_EQ(Board("GameWon"), (std::vector<std::string>{"D"}));
    EXPECT_FALSE(store->LeaderboardPosition("GameWon", "A"));
    EXPECT_FALSE(store->LeaderboardPosition("Experience", "NOSUCH"));
}

TEST_P(AccountStoreContract, UserDataMergesAndAnUpdateOverTheCapStoresNothing) {
    Create("A");
    EXPECT_TRUE(store->MergeUserData("A", {{"Coins", "1000"}, {"Theme", "wood"}}, 3));
    EXPECT_TRUE(store->MergeUserData("A", {{"Coins", "-50"}}, 3));
    EXPECT_FALSE(store->MergeUserData("A", {{"Coins", "7"}, {"One", "1"}, {"Two", "2"}}, 3));
    EXPECT_TRUE(store->MergeUserData("A", {{"Coins", "8"}, {"One", "1"}}, 3));
    EXPECT_EQ(store->FindAccount("A")->UserData,
              (UserDataMap{{"Coins", "8"}, {"One", "1"}, {"Theme", "wood"}}));
    EXPECT_FALSE(store->MergeUserData("NOSUCH", {{"Coins", "1"}}, 3));
}

TEST_P(AccountStoreContract, StatisticsApplyInOrderAndProfilesAndFriendsAreKept) {
    Create("A");
    Create("B");
    store->SetStatistics("A", {{"Experience", 100}, {"Experience", 300}, {"GamePlayed", -1}});
    store->SetDisplayName("A", "Ann");
    store->SetAvatarUrl("A", "local/2");
    EXPECT_TRUE(store->MakeFriends("A", "B"));
    EXPECT_FALSE(store->MakeFriends("A", "A"));
    EXPECT_FALSE(store->MakeFriends("A", "NOSUCH"));
    auto a = store->FindAccount("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Statistics, (StatisticsMap{{"Experience", 300}, {"GamePlayed", -1}}));
    EXPECT_EQ(a->DisplayName, "Ann");
    EXPECT_EQ(a->AvatarUrl, "local/2");
    EXPECT_EQ(a->FriendIds, (std::vector<std::string>{"B"}));
    EXPECT_EQ(store->FindAccount("B")->FriendIds, (std::vector<std::string>{"A"}));

    store->PutRealtimeToken("A", {"t1", Clock::now()});
    store->PutRealtimeToken("A", {"t2", Clock::now()});
    EXPECT_EQ(store->FindRealtimeToken("A")->TokenHash, "t2");
    EXPECT_FALSE(store->FindRealtimeToken("B"));
}

TEST_P(AccountStoreContract, AReopenedStoreHoldsEverythingThatWasWritten) {
    if (!GetParam().persistent) GTEST_SKIP() << "keeps nothing beyond its life";
    Create("A");
    store->MergeUserData("A", {{"Coins", "1000"}}, 200);
    store->SetStatistics("A", {{"Experience", 200}});
    store->SetDisplayName("A", "Ann");
    store.reset();
    store = GetParam().make(folder);
    auto a = store->FindAccount("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->UserData.at("Coins"), "1000");
    EXPECT_EQ(a->Statistics.at("Experience"), 200);
    EXPECT_EQ(a->DisplayName, "Ann");
    EXPECT_EQ(store->FindSession("hash-A")->AccountId, "A");
}

// The wallet's side of the contract: a transaction is all or nothing, a balance never goes
// below 0, holds are found again, and concurrent holds cannot spend the same coins twice.
TEST_P(AccountStoreContract, AWalletTransactionThatThrowsLeavesNothingBehind) {
    Create("A");
    const auto now = Clock::now();
    store->Transact([&](WalletTransaction& tx) { tx.Move("A", 500, "test", "first", now); });
    EXPECT_THROW(store->Transact([&](WalletTransaction& tx) {
        tx.Move("A", 300, "test", "undone", now);
        tx.Put("A", "state", "k", "v");
        tx.AddStatistic("A", "GamePlayed", 1);
        tx.PutHold({"m", "A", "", "american", 100, HoldState::Held, "", "", now});
        tx.Move("A", -2000, "test", "too much", now);  // below 0: refused
    }),
                 WalletRefusal);
    EXPECT_EQ(store->Balance("A"), 500);
    auto ledger = store->Ledger("A", 10);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].Reference, "first");
    EXPECT_EQ(ledger[0].BalanceAfter, 500);
    EXPECT_FALSE(store->FindHold("m"));
    EXPECT_FALSE(store->FindAccount("A")->Statistics.count("GamePlayed"));
    store->Transact([&](WalletTransaction& tx) { EXPECT_FALSE(tx.Get("A", "state", "k")); });
    EXPECT_FALSE(store->Balance("nobody"));
}

TEST_P(AccountStoreContract, ConcurrentHoldsWithCoinsForOneTakeThemOnce) {
    Create("A");
    Create("B");
    store->Transact([&](WalletTransaction& tx) {
        tx.Move("A", 1000, "test", "", Clock::now());
        tx.Move("B", 10000, "test", "", Clock::now());
    });
    WalletService wallet(store, {}, nullptr);
    constexpr int MATCHES = 8;
    std::vector<std::thread> threads;
    std::atomic<int> held{0}, refused{0};
    for (int i = 0; i < MATCHES; ++i)
        threads.emplace_back([&, i] {
            auto result = wallet.HoldStakes("m" + std::to_string(i), "A", "B", 2000);
            (result.Ok() ? held : refused) += 1;
            if (!result.Ok()) {
                EXPECT_EQ(result.Error->Code, BackendErrorCode::NotEnoughCoins);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(held.load(), 1);
    EXPECT_EQ(refused.load(), MATCHES - 1);
    EXPECT_EQ(store->Balance("A"), 0);
    EXPECT_EQ(store->Balance("B"), 9000);
    EXPECT_EQ(store->Ledger("B", 100).size(), 2u);  // the funding and one stake
}

// Purchases, holds and settlements racing over four accounts, two-account holds named in
// both orders, and each purchase sent twice at once under one request id: every purchase pays
// once, coins are neither made nor lost, and each account's ledger adds up to its balance.
TEST_P(AccountStoreContract, RacingWalletCallsOnSharedAccountsKeepEveryLedgerExact) {
    constexpr int ACCOUNTS = 4, THREADS = 8, ROUNDS = 12;
    constexpr std::int64_t FUNDING = 1000, PACK = 1000, STAKE = 400;
    std::vector<std::string> ids;
    for (int i = 0; i < ACCOUNTS; ++i) ids.push_back(Create("P" + std::to_string(i)));
    store->Transact([&](WalletTransaction& tx) {
        for (const auto& id : ids) tx.Move(id, FUNDING, "test", "funding", Clock::now());
    });
    WalletService wallet(store, {}, nullptr);
    std::atomic<int> paid{0}, repeated{0}, held{0}, settled{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < ROUNDS; ++r) {
                const int a = (t / 2 + r) % ACCOUNTS, b = (a + 1) % ACCOUNTS;
                // Threads 2k and 2k+1 send the same purchase, and hold a-b and b-a.
                const std::string purchase = std::to_string(t / 2) + "-" + std::to_string(r);
                auto bought = wallet.BuyCoinPack(ids[a], 1, "test-store:" + purchase, purchase);
                if (!bought.Ok())
                    ++failures;
                else
                    ++(bought.Value.Repeated ? repeated : paid);
                const std::string match = "m" + std::to_string(t) + "-" + std::to_string(r);
                const auto& first = ids[t % 2 ? b : a];
                const auto& second = ids[t % 2 ? a : b];
                if (!wallet.HoldStakes(match, first, second, STAKE).Ok()) continue;
                ++held;
                const std::string winner = r % 3 == 0 ? "" : r % 3 == 1 ? first : second;
                if (wallet.Settle(match, winner, "test").Ok()) ++settled;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(paid.load(), THREADS / 2 * ROUNDS);
    EXPECT_EQ(repeated.load(), THREADS / 2 * ROUNDS);
    EXPECT_GT(held.load(), 0);
    EXPECT_EQ(settled.load(), held.load());
    std::int64_t total = 0;
    for (const auto& id : ids) {
        const std::int64_t balance = *store->Balance(id);
        total += balance;
        auto ledger = store->Ledger(id, 100000);
        std::reverse(ledger.begin(), ledger.end());
        std::int64_t running = 0;
        for (const auto& entry : ledger) {
            running += entry.Change;
            ASSERT_EQ(entry.BalanceAfter, running) << id << " at ledger row " << entry.Id;
        }
        EXPECT_EQ(running, balance) << id;
    }
    EXPECT_EQ(total, ACCOUNTS * FUNDING + paid.load() * PACK);
}

// A store's purchase token pays once in all: brought by four accounts at once, each with its
// own request id, one is paid and the rest refused; a purchase the store did not confirm
// leaves its token free for the next try.
TEST_P(AccountStoreContract, APurchaseTokenPaysOnceWhicheverAccountsBringIt) {
    struct RefusesFirst : PurchaseVerifier {
        std::atomic<bool> refused{false};
        bool Verify(const std::string&, std::int32_t, const std::string&) override {
            return refused.exchange(true);
        }
    };
    constexpr int ACCOUNTS = 4, TOKENS = 6;
    constexpr std::int64_t PACK = 1000;
    std::vector<std::string> ids;
    for (int i = 0; i < ACCOUNTS; ++i) ids.push_back(Create("P" + std::to_string(i)));
    auto verifier = std::make_shared<RefusesFirst>();
    WalletService wallet(store, {}, nullptr, verifier);
    auto first = wallet.BuyCoinPack(ids[0], 1, "token-0", "refused");
    ASSERT_FALSE(first.Ok());
    EXPECT_EQ(first.Error->Code, BackendErrorCode::PurchaseRefused);

    std::atomic<int> paid{0}, used{0}, other{0};
    std::vector<std::thread> threads;
    for (int a = 0; a < ACCOUNTS; ++a)
        threads.emplace_back([&, a] {
            for (int t = 0; t < TOKENS; ++t) {
                auto bought = wallet.BuyCoinPack(ids[a], 1, "token-" + std::to_string(t),
                                                 ids[a] + "-" + std::to_string(t));
                if (bought.Ok())
                    ++(bought.Value.Repeated ? other : paid);
                else
                    ++(bought.Error->Code == BackendErrorCode::AlreadyDone ? used : other);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(paid.load(), TOKENS);
    EXPECT_EQ(used.load(), TOKENS * (ACCOUNTS - 1));
    EXPECT_EQ(other.load(), 0);
    std::int64_t total = 0;
    int repeated = 0;
    for (const auto& id : ids) {
        total += *store->Balance(id);
        // Sent again, the paid requests get their first answers; the refused ones stay refused.
        for (int t = 0; t < TOKENS; ++t) {
            auto again = wallet.BuyCoinPack(id, 1, "token-" + std::to_string(t),
                                            id + "-" + std::to_string(t));
            repeated += again.Ok() && again.Value.Repeated;
        }
    }
    EXPECT_EQ(repeated, TOKENS);
    EXPECT_EQ(total, TOKENS * PACK);
}

// Before migration 3 a token was kept per account: one paid on two accounts then stays paid,
// for them and for every other account.
TEST_P(AccountStoreContract, TokensPaidBeforeTheMigrationStayPaidOnEveryAccount) {
    if (!GetParam().execute) GTEST_SKIP() << "keeps nothing beyond its life";
    for (const char* id : {"A", "B", "C"}) Create(id);
    store.reset();
    GetParam().execute(folder,
                       GetParam().backToVersion2 +
                           "INSERT INTO wallet_texts (account_seq, kind, key, value) "
                           "SELECT seq, 'purchase_token', 'test-store:old', '2' FROM accounts "
                           "WHERE id IN ('A', 'B')");
    store = GetParam().make(folder);
    WalletService wallet(store, {}, nullptr);
    for (const char* id : {"A", "B", "C"}) {
        auto again = wallet.BuyCoinPack(id, 2, "test-store:old", std::string("again-") + id);
        ASSERT_FALSE(again.Ok()) << id;
        EXPECT_EQ(again.Error->Code, BackendErrorCode::AlreadyDone) << id;
    }
    EXPECT_TRUE(wallet.BuyCoinPack("C", 2, "test-store:new", "new").Ok());
    EXPECT_EQ(store->Balance("C"), 5000);
}

TEST_P(AccountStoreContract, HoldsOutliveAReopenAndAreRefundedThen) {
    if (!GetParam().persistent) GTEST_SKIP() << "keeps nothing beyond its life";
    Create("A");
    Create("B");
    store->Transact([&](WalletTransaction& tx) {
        tx.Move("A", 600, "test", "", Clock::now());
        tx.Move("B", 600, "test", "", Clock::now());
    });
    ASSERT_TRUE(WalletService(store, {}, nullptr).HoldStakes("m1", "A", "B", 400).Ok());
    store.reset();
    store = GetParam().make(folder);
    auto hold = store->FindHold("m1");
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->State, HoldState::Held);
    EXPECT_EQ(hold->AccountB, "B");
    auto refunded = WalletService(store, {}, nullptr).RefundOpenHolds("server_restart");
    ASSERT_EQ(refunded.size(), 1u);
    EXPECT_EQ(store->Balance("A"), 600);
    EXPECT_EQ(store->Balance("B"), 600);
    EXPECT_EQ(store->FindHold("m1")->State, HoldState::Refunded);
    EXPECT_EQ(store->Ledger("A", 1)[0].Cause, LedgerCause::StakeRefund);
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountStoreContract, ::testing::ValuesIn(Stores()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
