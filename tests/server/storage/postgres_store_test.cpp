// The PostgreSQL store where several server nodes share one database: two stores on one
// database stand for two nodes. Writes racing from both keep the rules (one account per
// device, the user-data cap), a newer schema is refused, and an outage fails calls with a
// clear error until the server is back, with no store to reopen.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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

    static NewSession Session(const std::string& hash) {
        return {hash, Clock::now() + std::chrono::hours(1)};
    }

    std::string uri;
    std::shared_ptr<PostgresAccountStore> nodeA, nodeB;
};

TEST_F(PostgresStore, FirstLoginsOfOneDeviceOnTwoNodesAtOnceMakeOneAccount) {
    std::vector<std::thread> threads;
    std::atomic<int> created{0};
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            auto& node = (i % 2) ? *nodeA : *nodeB;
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
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(nodeA->FindSession(Numbered("h", i))->AccountId, account->Id);
}

TEST_F(PostgresStore, MergesRacingOnTwoNodesNeverPassTheCap) {
    ASSERT_TRUE(nodeA->LoginDevice({"A", "dev", {}}, true, Session("h"), Clock::now()));
    constexpr std::size_t cap = 10;
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 40; ++i)
        threads.emplace_back([&, i] {
            auto& node = (i % 2) ? *nodeA : *nodeB;
            if (node.MergeUserData("A", {{Numbered("key", i), "v"}}, cap)) ++accepted;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(accepted.load(), int(cap));
    EXPECT_EQ(nodeB->FindAccount("A")->UserData.size(), cap);
}

TEST_F(PostgresStore, ADatabaseFromANewerServerIsRefusedAndLeftAsItIs) {
    {
        Server::PostgresConnection db(uri);
        db.Execute("UPDATE schema_version SET version = 99");
    }
    try {
        PostgresAccountStore refused(uri, 1);
        FAIL() << "a newer schema was opened";
    } catch (const Server::PostgresError& error) {
        EXPECT_NE(std::string(error.what()).find("newer"), std::string::npos) << error.what();
    }
    Server::PostgresConnection db(uri);
    EXPECT_EQ(db.Run("SELECT version FROM schema_version").Integer(0, 0), 99);
}

TEST_F(PostgresStore, AnOutageFailsCallsWithAClearErrorAndTheStoreRecoversByItself) {
    ASSERT_TRUE(nodeA->LoginDevice({"A", "dev", {}}, true, Session("h"), Clock::now()));
    auto& cluster = PostgresCluster::Shared();
    ASSERT_TRUE(cluster.Stop());
    EXPECT_THROW(nodeA->FindAccount("A"), StoreUnavailable);
    EXPECT_THROW(nodeA->SetDisplayName("A", "Ann"), StoreUnavailable);
    EXPECT_THROW(nodeA->MergeUserData("A", {{"Theme", "wood"}}, 10), StoreUnavailable);
    ASSERT_TRUE(cluster.Start());
    // The pool replaced its dead connections: the same store serves again.
    nodeA->SetDisplayName("A", "Ann");
    EXPECT_EQ(nodeA->FindAccount("A")->DisplayName, "Ann");
}

}  // namespace
