// The server on PostgreSQL when the database goes away for a while: calls (a write, a login,
// a purchase) are answered 503 with the JSON error and change nothing, the server keeps
// running, and it serves again by itself once the database is back.
#include "both_stores.h"

namespace {

using namespace ServerTests;

class ServerOnPostgres : public ServerFixture {
protected:
    void SetUp() override {
        auto& cluster = TestSupport::PostgresCluster::Shared();
        if (!cluster.Available()) GTEST_SKIP() << cluster.Reason();
        uri = cluster.NewDatabase();
        ASSERT_FALSE(uri.empty());
        serverOptions = {"--db", uri};
        ServerFixture::SetUp();
    }
    std::string uri;
};

TEST_F(ServerOnPostgres, AnOutageIsAnswered503AndTheServerServesAgainOnceTheDatabaseIsBack) {
    Login login = LogIn("device-1");
    ASSERT_FALSE(login.Ticket.empty());
    const json write = {{"data", {{"Theme", "wood"}}}};
    Expect200(Call(http::verb::put, "/v1/user-data", write, login.Ticket));

    const json purchase = {
        {"request_id", "r1"}, {"product_id", 1}, {"purchase_token", "test-store:p1"}};
    const std::string before = DumpPostgres(uri);

    auto& cluster = TestSupport::PostgresCluster::Shared();
    ASSERT_TRUE(cluster.Stop());
    for (const auto& reply : {Call(http::verb::put, "/v1/user-data",
                                   {{"data", {{"Theme", "marble"}}}}, login.Ticket),
                              Call(http::verb::post, "/v1/login/device",
                                   {{"device_id", "device-2"}, {"create_account", true}}),
                              Call(http::verb::post, "/v1/coin-packs/purchase", purchase,
                                   login.Ticket)}) {
        EXPECT_EQ(reply.Status, 503u) << reply.Raw;
        EXPECT_EQ(reply.Body["error"]["code"], "database_unavailable") << reply.Raw;
    }
    EXPECT_EQ(Call(http::verb::get, "/v1/health").Status, 200u);

    ASSERT_TRUE(cluster.Start());
    Reply account = Call(http::verb::get, "/v1/accounts/" + login.AccountId, nullptr, login.Ticket);
    Expect200(account);
    EXPECT_EQ(DumpPostgres(uri), before);
    EXPECT_EQ(LogIn("device-2").NewlyCreated, true);
    // The purchase the outage refused is paid once when it is sent again.
    Reply paid = Call(http::verb::post, "/v1/coin-packs/purchase", purchase, login.Ticket);
    Expect200(paid);
    EXPECT_EQ(paid.Body["repeated"], false);
    EXPECT_EQ(paid.Body["change"], 1000);
}

}  // namespace
