// The server on PostgreSQL when the database goes away for a while: calls are answered 503
// with the JSON error and change nothing, the server keeps running, and it serves again by
// itself once the database is back.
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

    auto& cluster = TestSupport::PostgresCluster::Shared();
    ASSERT_TRUE(cluster.Stop());
    for (const auto& reply : {Call(http::verb::put, "/v1/user-data",
                                   {{"data", {{"Theme", "marble"}}}}, login.Ticket),
                              Call(http::verb::post, "/v1/login/device",
                                   {{"device_id", "device-2"}, {"create_account", true}})}) {
        EXPECT_EQ(reply.Status, 503u) << reply.Raw;
        EXPECT_EQ(reply.Body["error"]["code"], "database_unavailable") << reply.Raw;
    }
    EXPECT_EQ(Call(http::verb::get, "/v1/health").Status, 200u);

    ASSERT_TRUE(cluster.Start());
    Reply account = Call(http::verb::get, "/v1/accounts/" + login.AccountId, nullptr, login.Ticket);
    Expect200(account);
    EXPECT_NE(DumpPostgres(uri).find("wood"), std::string::npos);
    EXPECT_EQ(DumpPostgres(uri).find("marble"), std::string::npos);
    EXPECT_EQ(LogIn("device-2").NewlyCreated, true);
}

}  // namespace
