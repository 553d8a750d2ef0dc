// The operator's options: what each accepts, and a clear refusal for what it does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/app/server_options.h"

namespace {

using Server::ServerOptions;

std::optional<ServerOptions> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "draughts-server");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    return Server::ParseServerOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(ServerOptions, DefaultsAndAcceptedValues) {
    std::string error;
    auto defaults = Parse({}, error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->ListenHost, "127.0.0.1");
    EXPECT_EQ(defaults->ListenPort, 7350);
    EXPECT_EQ(defaults->Threads, 2);
    EXPECT_EQ(defaults->RateLimit, 0);
    // The flood limits are on unless the operator turns them off.
    EXPECT_EQ(defaults->MaxConnections, 0);  // just below the open-file limit
    EXPECT_EQ(defaults->MaxConnectionsPerAddress, 256);
    EXPECT_EQ(defaults->NewAccountsPerMinute, 30);
    EXPECT_EQ(defaults->LoginsPerMinute, 30);

    auto set = Parse({"--listen", "[::1]:0", "--data-dir", "/srv/d", "--db", "sqlite:/tmp/a.db",
                      "--threads", "4", "--rate-limit", "50"},
                     error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->ListenHost, "::1");
    EXPECT_EQ(set->ListenPort, 0);
    EXPECT_EQ(set->DataDir, "/srv/d");
    EXPECT_EQ(set->DatabasePath, "/tmp/a.db");
    EXPECT_EQ(set->Threads, 4);
    EXPECT_EQ(set->RateLimit, 50);
    auto limits = Parse({"--max-connections", "5000", "--max-connections-per-address", "0",
                         "--new-accounts-per-minute", "7", "--logins-per-minute", "0"},
                        error);
    ASSERT_TRUE(limits) << error;
    EXPECT_EQ(limits->MaxConnections, 5000);
    EXPECT_EQ(limits->MaxConnectionsPerAddress, 0);
    EXPECT_EQ(limits->NewAccountsPerMinute, 7);
    EXPECT_EQ(limits->LoginsPerMinute, 0);
    EXPECT_TRUE(set->PostgresUri.empty());

    auto postgres = Parse({"--db", "postgresql:///d?host=/run/postgresql", "--db-pool", "4"}, error);
    ASSERT_TRUE(postgres) << error;
    EXPECT_EQ(postgres->PostgresUri, "postgresql:///d?host=/run/postgresql");
    EXPECT_EQ(postgres->DatabasePool, 4);
    EXPECT_TRUE(postgres->RedisUri.empty());  // alone unless told

    auto node = Parse({"--redis", "redis://10.0.0.7:6380/2", "--node-id", "eu-1.b_2"}, error);
    ASSERT_TRUE(node) << error;
    EXPECT_EQ(node->RedisUri, "redis://10.0.0.7:6380/2");
    EXPECT_EQ(node->NodeId, "eu-1.b_2");

    EXPECT_EQ(defaults->TurnSeconds, 30);
    EXPECT_LT(defaults->MemoryCoins, 0);  // the stakes move through the wallet
    auto refereed = Parse({"--turn-seconds", "2.5", "--memory-coins", "1000"}, error);
    ASSERT_TRUE(refereed) << error;
    EXPECT_EQ(refereed->TurnSeconds, 2.5);
    EXPECT_EQ(refereed->MemoryCoins, 1000);

    ServerOptions paths;
    paths.DataDir = "/srv/d";
    Server::ApplyDefaultPaths(paths);
    EXPECT_EQ(paths.DatabasePath, "/srv/d/accounts.sqlite3");
}

TEST(ServerOptions, BadValuesAreRefusedWithTheirReason) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--listen", "7350"}, "--listen needs HOST:PORT"},
        {{"--listen", "127.0.0.1:70000"}, "--listen needs HOST:PORT"},
        {{"--listen"}, "--listen needs HOST:PORT"},
        {{"--db", "mysql://x"}, "--db needs sqlite:PATH or postgresql://..."},
        {{"--db", "sqlite:"}, "--db needs sqlite:PATH or postgresql://..."},
        {{"--db-pool", "0"}, "--db-pool needs a number from 1 to 1000"},
        {{"--redis", "10.0.0.7:6379"}, "--redis needs redis://HOST:PORT[/DB] or unix:///PATH: a Redis address starts with redis:// or unix://"},
        {{"--redis", "redis://host:99999"}, "--redis needs redis://HOST:PORT[/DB] or unix:///PATH: the port must be 1..65535"},
        {{"--node-id", "a b"}, "--node-id needs 1 to 64 letters, digits, '.', '_' or '-'"},
        {{"--node-id", ""}, "--node-id needs 1 to 64 letters, digits, '.', '_' or '-'"},
        {{"--threads", "0"}, "--threads needs a number from 1 to 256"},
        {{"--threads", "two"}, "--threads needs a number from 1 to 256"},
        {{"--rate-limit", "-1"}, "--rate-limit needs a number from 0 to 1000000"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--max-connections", "-3"}, "--max-connections needs a number from 0 to 10000000"},
        {{"--logins-per-minute", "many"}, "--logins-per-minute needs a number from 0 to 10000000"},
        {{"--turn-seconds", "0.5"}, "--turn-seconds needs a number from 1 to 3600"},
        {{"--turn-seconds", "30s"}, "--turn-seconds needs a number from 1 to 3600"},
        {{"--memory-coins", "-5"}, "--memory-coins needs a number from 0 up"},
        {{"--verbose"}, "unknown option '--verbose'"},
    };
    for (const auto& [args, message] : cases) {
        std::string error;
        EXPECT_FALSE(Parse(args, error)) << args[0];
        EXPECT_EQ(error, message) << args[0];
    }
}

}  // namespace
