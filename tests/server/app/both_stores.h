#pragma once
// Server tests that run on both stores: the default SQLite file and a database on the tests'
// PostgreSQL cluster (skipped, with the reason, where PostgreSQL cannot start here).
#include "server/storage/postgres_connection.h"
#include "server_fixture.h"
#include "support/postgres/postgres_cluster.h"

namespace ServerTests {

// Every row of every table of a database on the tests' PostgreSQL cluster, as text (like
// DumpDatabase for the SQLite file): equal dumps mean nothing stored changed.
inline std::string DumpPostgres(const std::string& uri) {
    Server::PostgresConnection db(uri);
    std::string dump;
    for (const char* table :
         {"accounts", "user_data", "statistics", "sessions", "realtime_tokens", "friends",
          "wallets", "ledger", "wallet_texts", "stake_holds", "purchase_tokens"}) {
        dump += std::string("[") + table + "]\n";
        auto rows = db.Run(std::string("SELECT t::text FROM ") + table + " t ORDER BY 1");
        for (int i = 0; i < rows.Rows(); ++i) dump.append(rows.Text(i, 0)).append("\n");
    }
    return dump;
}

// The same tests on both stores: the default SQLite file and PostgreSQL.
class BothStores : public ServerFixture, public ::testing::WithParamInterface<std::string> {
protected:
    // Every stored row, from whichever store the server runs on.
    std::string DumpStore() const {
        return postgresUri.empty() ? DumpDatabase(DatabasePath()) : DumpPostgres(postgresUri);
    }
    // Runs the server on a new database of the tests' PostgreSQL cluster; false (the test
    // then skips) where PostgreSQL cannot start here.
    bool UsePostgres() {
        auto& cluster = TestSupport::PostgresCluster::Shared();
        if (!cluster.Available()) return false;
        postgresUri = cluster.NewDatabase();
        serverOptions.insert(serverOptions.end(), {"--db", postgresUri});
        return !postgresUri.empty();
    }

    void SetUp() override {
        if (GetParam() == "Postgres" && !UsePostgres())
            GTEST_SKIP() << TestSupport::PostgresCluster::Shared().Reason();
        ServerFixture::SetUp();
    }

    std::string postgresUri;
};

}  // namespace ServerTests
