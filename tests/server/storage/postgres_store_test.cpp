// The PostgreSQL store where several server nodes share one database: two stores on one
// database stand for two nodes. Writes racing from both keep the rules (one account per
// device, the user-data cap), a newer schema is refused, and an outage fails calls with a
// clear error until the server is back, with no store to reopen. Wallet calls on the two nodes
// lock only what they touch, and still take coins once, hold a match once and settle or
// refund it once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "account_rules/wallet_service.h"
#include "server/storage/postgres_account_store.h"
#include "server/storage/postgres_connection.h"
#include "support/postgres/postgres_cluster.h"

namespace {

using namespace AccountRules;
using Server::PostgresAccountStore;
using TestSupport::PostgresCluster;

std::string Numbered(const char* prefix, int i) {
    return std::string(prefix).append(std::to_string(i));
}

// Each test gets its own new database, opened by two separate stores, so what one node knows of
// the other's writes comes through PostgreSQL. Without a usable server SetUp skips before either
// store exists, which leaves both pointers null.
class PostgresStore : public ::testing::Test {
protected:
    void SetUp() override {
        auto& cluster = PostgresCluster::Shared();
        if (!cluster.Available()) GTEST_SKIP() << cluster.Reason();
        uri = cluster.NewDatabase();
        ASSERT_FALSE(uri.empty());
        nodeA = std::make_shared<PostgresAccountStore>(uri, 4);
        nodeB = std::make_shared<PostgresAccountStore>(uri, 4);
    }

    // The session ends an hour after the call, far beyond the length of a test, so no login here
    // fails by expiry.
    static NewSession Session(const std::string& hash) {
        return {hash, Clock::now() + std::chrono::hours(1)};
    }

    // Kept so that a test can open its own raw connection to the same database, or build the
    // stores again.
    std::string uri;
    std::shared_ptr<PostgresAccountStore> nodeA, nodeB;
};

TEST_F(PostgresStore, FirstLoginsOfOneDeviceOnTwoNodesAtOnceMakeOneAccount) {
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    // Odd numbers go to nodeA and even ones to nodeB, eight logins each. The index is captured by
    // value because the loop changes it while the threads run.
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            auto& node = (i % 2) ? *nodeA : *nodeB;
            // Each call proposes its own account id, A0 to A15, for the same device, so only one
            // of the sixteen proposals may become an account.
            auto outcome = node.LoginDevice({Numbered("A", i), "one-device", {"Experience"}},
                                            true, Session(Numbered("h", i)), Clock::now());
            ASSERT_TRUE(outcome);
            if (outcome->NewlyCreated) ++created;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(created.load(), 1);
    EXPECT_EQ(nodeA->AccountCount(), 1u);
    auto account = nodeB->FindAccountByDevice("one-device");
    ASSERT_TRUE(account);
    // The fifteen logins that created nothing must still have stored their sessions, and under the
    // winner's account id instead of the id they proposed.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(nodeA->FindSession(Numbered("h", i))->AccountId, account->Id);
}

TEST_F(PostgresStore, MergesRacingOnTwoNodesNeverPassTheCap) {
    ASSERT_TRUE(nodeA->LoginDevice({"A", "dev", {}}, true, Session("h"), Clock::now()));
    constexpr std::size_t cap = 10;
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    // Each merge brings a key of its own, so each accepted one adds exactly one entry: of 40
    // tries, 10 fit and 30 must be refused.
    for (int i = 0; i < 40; ++i)
        threads.emplace_back([&, i] {
            auto& node = (i % 2) ? *nodeA : *nodeB;
            if (node.MergeUserData("A", {{Numbered("key", i), "v"}}, cap)) ++accepted;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(accepted.load(), int(cap));
    // The stored size is checked besides the count of accepted calls: two nodes that both saw nine
    // entries could otherwise each add one and end at eleven.
    EXPECT_EQ(nodeB->FindAccount("A")->UserData.size(), cap);
}

// Wallet calls racing on both nodes, with accounts A..D funded.
class PostgresWallet : public PostgresStore {
protected:
    // GTEST_SKIP in the base only returns from the base's SetUp, so the check for a skip is needed
    // here before nodeA is used.
    void SetUp() override {
        PostgresStore::SetUp();
        if (IsSkipped()) return;
        // The character is passed as an int, so account A gets the device "dev-65". What matters
        // is that the four devices differ, since one device leads to one account.
        for (const char* id : {"A", "B", "C", "D"})
            ASSERT_TRUE(nodeA->LoginDevice({id, Numbered("dev-", id[0]), {}}, true, Session(id),
                                           Clock::now()));
        Fund(FUNDS);
        walletA = std::make_unique<WalletService>(nodeA, WalletSettings{}, nullptr);
        walletB = std::make_unique<WalletService>(nodeB, WalletSettings{}, nullptr);
    }

    // Sets the four balances to the given amount instead of adding to them, by moving the
    // difference: an account with 800 gets 200 for a target of 1000, and one with 1000 loses 800
    // for a target of 200. All four moves share one transaction.
    void Fund(std::int64_t coins) {
        nodeA->Transact([&](WalletTransaction& tx) {
            for (const char* id : {"A", "B", "C", "D"})
                tx.Move(id, coins - tx.Balance(id), "test", "funding", Clock::now());
        });
    }

    // Runs both at once, each on its own thread; an exception (a lock wait that timed out)
    // is a failure.
    static void AtOnce(const std::function<void()>& one, const std::function<void()>& other) {
        std::atomic<int> ready{0};
        auto run = [&](const std::function<void()>& work) {
            // Each thread reports in and spins until the other has too, so that thread start-up
            // does not let one call finish before the other begins.
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            // An exception that leaves a thread's function ends the whole program, so it is turned
            // into a test failure inside the thread.
            try {
                work();
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        };
        std::thread first(run, one), second(run, other);
        // Both threads are joined before returning, so callers may capture locals by reference and
        // read the results afterwards without a lock.
        first.join();
        second.join();
    }

    // The balance each account starts with; the expected sums in the tests are worked out from it.
    static constexpr std::int64_t FUNDS = 1000;
    std::unique_ptr<WalletService> walletA, walletB;
};

TEST_F(PostgresWallet, HoldsCrossingTwoAccountsInOppositeOrdersNeverDeadlock) {
    // A deadlock would wait a minute to be found; the lock timeout turns it into an error.
    {
        Server::PostgresConnection db(uri);
        const std::string name = db.Run("SELECT current_database()").Text(0, 0);
        // With the lock timeout well below the deadlock timeout, a crossed wait surfaces as an
        // exception that AtOnce reports. If PostgreSQL found the deadlock first, the store would
        // run the transaction again and hide it.
        db.Execute("ALTER DATABASE \"" + name + "\" SET deadlock_timeout = '60s'");
        db.Execute("ALTER DATABASE \"" + name + "\" SET lock_timeout = '10s'");
    }
    // ALTER DATABASE ... SET reaches only sessions opened later, so the stores are built again.
    // The wallets follow because the old ones were given the old stores.
    nodeA = std::make_shared<PostgresAccountStore>(uri, 4);
    nodeB = std::make_shared<PostgresAccountStore>(uri, 4);
    walletA = std::make_unique<WalletService>(nodeA, WalletSettings{}, nullptr);
    walletB = std::make_unique<WalletService>(nodeB, WalletSettings{}, nullptr);
    Fund(200);  // coins for one of the two holds of 400 below
    for (int round = 0; round < 30; ++round) {
        BackendResult<HoldAnswer> ab, ba;
        // New ids in each round keep a hold from being taken for a repeat of an earlier one.
        const std::string x = Numbered("x", round), y = Numbered("y", round);
        AtOnce([&] { ab = walletA->HoldStakes(x, "A", "B", 400); },
               [&] { ba = walletB->HoldStakes(y, "B", "A", 400); });
        // A hold of 400 takes 200 from each account, which is all they have, so exactly one of the
        // two can succeed.
        ASSERT_NE(ab.Ok(), ba.Ok()) << "round " << round;
        const auto& refused = ab.Ok() ? ba : ab;
        EXPECT_EQ(refused.Error->Code, BackendErrorCode::NotEnoughCoins);
        // Zero on both accounts shows that the winner took both halves and that the refused hold
        // took nothing.
        EXPECT_EQ(nodeA->Balance("A"), 0);
        EXPECT_EQ(nodeA->Balance("B"), 0);
        // A draw gives each side its 200 back, so the next round starts from the same balances.
        // The settlement goes through node A whichever node made the hold, and the result is read
        // on node B.
        ASSERT_TRUE(walletA->Settle(ab.Ok() ? x : y, "", "draw").Ok());
        ASSERT_EQ(nodeB->Balance("A"), 200);
        ASSERT_EQ(nodeB->Balance("B"), 200);
    }
}

TEST_F(PostgresWallet, OneNewMatchIdHeldFromBothNodesAtOnceIsHeldOnce) {
    struct Case {
        const char* name;
        const char *otherA, *otherB;  // the second node's accounts
        bool secondRepeats;           // else it is refused
    };
    // The same id with the same accounts is answered as a repeat, while other accounts make it a
    // conflict. In the second case the two calls have no account in common, so only the match id
    // can bring them together.
    const Case cases[] = {{"same accounts", "A", "B", true}, {"other accounts", "C", "D", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 10; ++round) {
            // The holds of earlier rounds stay open, so the balances are filled up to 1000 again
            // to keep the sum below the same in each round.
            Fund(FUNDS);
            const std::string match = std::string(c.name).append(std::to_string(round));
            BackendResult<HoldAnswer> one, other;
            AtOnce([&] { one = walletA->HoldStakes(match, "A", "B", 200); },
                   [&] { other = walletB->HoldStakes(match, c.otherA, c.otherB, 200); });
            // Counts the holds that were really made: a success marked as repeated does not count,
            // nor does an error.
            const int fresh =
                (one.Ok() && !one.Value.Repeated) + (other.Ok() && !other.Value.Repeated);
            ASSERT_EQ(fresh, 1) << "round " << round;
            const auto& second = one.Ok() && !one.Value.Repeated ? other : one;
            if (c.secondRepeats) {
                EXPECT_TRUE(second.Ok() && second.Value.Repeated);
            } else {
                ASSERT_FALSE(second.Ok());
                EXPECT_EQ(second.Error->Code, BackendErrorCode::AlreadyDone);
            }
            // Either pair may have won, so the sum of all four is checked: 4000 less one stake of
            // 200 is 3800, and a second hold would leave 3600.
            std::int64_t total = 0;
            for (const char* id : {"A", "B", "C", "D"}) total += *nodeA->Balance(id);
            EXPECT_EQ(total, 4 * FUNDS - 200) << "round " << round;
        }
    }
}

TEST_F(PostgresWallet, ASettlementAndARefundRacingOnTwoNodesApplyOnce) {
    constexpr int MATCHES = 12;
    // Odd matches are between A and B, even ones between C and D, six each. A hold of 100 takes 50
    // from each player.
    for (int i = 0; i < MATCHES; ++i)
        ASSERT_TRUE(
            walletA->HoldStakes(Numbered("m", i), i % 2 ? "A" : "C", i % 2 ? "B" : "D", 100).Ok());
    // Settle's answers are ignored, since the refund may reach a match first; the stored state of
    // each hold decides below what is expected.
    AtOnce(
        [&] {
            for (int i = 0; i < MATCHES; ++i)
                walletA->Settle(Numbered("m", i), i % 2 ? "A" : "C", "won");
        },
        [&] { walletB->RefundOpenHolds("server_restart"); });
    // The balances with all stakes still held: six matches at 50 each leave 1000 - 300 = 700.
    std::int64_t expected[4] = {FUNDS - 50 * (MATCHES / 2), FUNDS - 50 * (MATCHES / 2),
                                FUNDS - 50 * (MATCHES / 2), FUNDS - 50 * (MATCHES / 2)};
    for (int i = 0; i < MATCHES; ++i) {
        auto hold = nodeA->FindHold(Numbered("m", i));
        ASSERT_TRUE(hold);
        // Index of the player named as winner, A for odd matches and C for even ones; the opponent
        // is the next index.
        const int a = i % 2 ? 0 : 2;
        // A settled match pays the whole 100 to the winner, a refunded one 50 to each side. A
        // match that got both would leave a balance above the expected one.
        if (hold->State == HoldState::Settled) {
            expected[a] += 100;
        } else {
            ASSERT_EQ(hold->State, HoldState::Refunded) << i;
            expected[a] += 50;
            expected[a + 1] += 50;
        }
    }
    const char* ids[] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(nodeB->Balance(ids[k]), expected[k]) << ids[k];
}

TEST_F(PostgresWallet, ADeadlockIsRunAgainFromTheStartAndAppliedOnce) {
    // Two raw transactions that lock A and B in opposite orders, each waiting for the other
    // to take its first lock: PostgreSQL fails one, and the store runs it again.
    std::atomic<int> tries{0}, firstLocks{0};
    auto transfer = [&](PostgresAccountStore& node, const char* from, const char* to) {
        node.Transact([&](WalletTransaction& tx) {
            // The first run on each thread reads 0 or 1 and waits for the other; the run after the
            // deadlock reads 2 and goes straight on.
            const bool first = tries++ < 2;
            tx.Move(from, -10, "test", "transfer", Clock::now());
            if (first) {
                ++firstLocks;
                // The limit keeps the test from hanging if the other thread never gets its first
                // lock.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (firstLocks.load() < 2 && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            }
            tx.Move(to, 10, "test", "transfer", Clock::now());
        });
    };
    AtOnce([&] { transfer(*nodeA, "A", "B"); }, [&] { transfer(*nodeB, "B", "A"); });
    // Two first runs and one rerun; a third wait or a lost transfer would change this count or the
    // balances.
    EXPECT_EQ(tries.load(), 3);
    EXPECT_EQ(nodeA->Balance("A"), FUNDS);
    EXPECT_EQ(nodeA->Balance("B"), FUNDS);
    for (const char* id : {"A", "B"}) {
        auto ledger = nodeA->Ledger(id, 10);
        // A fourth entry would mean that the failed run had left its first move behind.
        ASSERT_EQ(ledger.size(), 3u) << id;  // the funding and two transfers
        EXPECT_EQ(ledger[0].BalanceAfter, FUNDS) << id;
    }
}

TEST_F(PostgresStore, ADatabaseFromANewerServerIsRefusedAndLeftAsItIs) {
    {
        Server::PostgresConnection db(uri);
        // The stores opened in SetUp have already created the schema, so there is a version row to
        // raise.
        db.Execute("UPDATE schema_version SET version = 99");
    }
    try {
        PostgresAccountStore refused(uri, 1);
        FAIL() << "a newer schema was opened";
    } catch (const Server::PostgresError& error) {
        // The text is checked too, so that another database error, such as a failed connection,
        // does not pass for the refusal.
        EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
    }
    Server::PostgresConnection db(uri);
    EXPECT_EQ(db.Run("SELECT version FROM schema_version").Integer(0, 0), 99);
}

// Queued writes go with the next statement in one pipeline: the first error among them is the
// one thrown, the rest of the batch does not run, and the connection serves on afterwards.
TEST_F(PostgresStore, AFailedStatementInAPipelineIsThrownAndTheConnectionServesOn) {
    Server::PostgresConnection db(uri);
    db.Execute("CREATE TABLE t (k INTEGER PRIMARY KEY)");
    db.Begin();
    db.Queue("INSERT INTO t VALUES ($1)", {1});
    db.Queue("INSERT INTO t VALUES ($1)", {1});  // a duplicate key
    db.Queue("INSERT INTO t VALUES ($1)", {2});
    try {
        db.Run("SELECT COUNT(*) FROM t");
        FAIL() << "the duplicate key was not reported";
    } catch (const Server::PostgresError& error) {
        // 23505 is PostgreSQL's code for a unique violation.
        EXPECT_EQ(error.SqlState, "23505") << error.what();
    }
    EXPECT_TRUE(db.Healthy());
    // PostgreSQL rejects further statements in a failed transaction until it is rolled back. The
    // rollback also undoes the first insert, so the count is 0.
    db.Rollback();
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM t").Integer(0, 0), 0);

    db.Begin();
    db.Queue("INSERT INTO t VALUES ($1)", {3});
    db.Queue("INSERT INTO t VALUES ($1)", {4});
    // No Run comes between, so Commit itself has to send the queued inserts.
    db.Commit();
    auto rows = db.Run("SELECT k FROM t ORDER BY k");
    ASSERT_EQ(rows.Rows(), 2);
    EXPECT_EQ(rows.Integer(1, 0), 4);
}

TEST_F(PostgresStore, AnOutageFailsCallsWithAClearErrorAndTheStoreRecoversByItself) {
    ASSERT_TRUE(nodeA->LoginDevice({"A", "dev", {}}, true, Session("h"), Clock::now()));
    auto& cluster = PostgresCluster::Shared();
    // The cluster is shared with other tests, so it must be started again. Up to that point only
    // EXPECT checks are used, because a failed ASSERT would return and leave it stopped.
    ASSERT_TRUE(cluster.Stop());
    EXPECT_THROW(nodeA->FindAccount("A"), StoreUnavailable);
    EXPECT_THROW(nodeA->SetDisplayName("A", "Ann"), StoreUnavailable);
    EXPECT_THROW(nodeA->MergeUserData("A", {{"Theme", "wood"}}, 10), StoreUnavailable);
    EXPECT_THROW(nodeA->LoginDevice({"B", "dev-b", {}}, true, Session("hb"), Clock::now()),
                 StoreUnavailable);
    EXPECT_THROW(nodeA->Transact([](AccountRules::WalletTransaction& tx) {
        tx.Move("A", 100, "test", "lost", Clock::now());
    }),
                 StoreUnavailable);
    ASSERT_TRUE(cluster.Start());
    // The pool replaced its dead connections: the same store serves again.
    nodeA->SetDisplayName("A", "Ann");
    EXPECT_EQ(nodeA->FindAccount("A")->DisplayName, "Ann");
    // Calls that failed during the outage must leave nothing behind: no account from the login,
    // and no ledger entry from the transaction.
    EXPECT_FALSE(nodeA->FindAccountByDevice("dev-b"));
    EXPECT_TRUE(nodeA->Ledger("A", 10).empty());
    nodeA->Transact([](AccountRules::WalletTransaction& tx) {
        tx.Move("A", 100, "test", "paid", Clock::now());
    });
    // Only the later payment counts; 200 would mean that the lost one had been applied after all.
    EXPECT_EQ(nodeA->Balance("A"), 100);
}

}  // namespace
