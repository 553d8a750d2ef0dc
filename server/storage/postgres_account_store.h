#pragma once
// The account store on a PostgreSQL server, for several server nodes sharing one database.
// The schema is created or migrated at open from the version recorded in the database (under
// an advisory lock, so nodes starting together migrate once); a newer one is refused. Every
// statement is prepared once per connection with its values as parameters. Each operation is
// one transaction on a connection of a fixed-size pool, and as few round trips as it can be:
// one statement where it can (a login and a user-data merge call functions the migrations
// made), else BEGIN sent with the first statement and the last writes with COMMIT. A commit
// is durable when it returns (synchronous_commit stays on). Writes that must see a consistent
// account (the user-data cap, friends) lock the account rows first, in a fixed order; the
// wallet locks its own rows. While the server cannot be reached, calls throw
// AccountRules::StoreUnavailable, and dead connections are replaced by the next calls.
// Thread-safe.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "account_rules/account_store.h"
#include "server/storage/postgres_connection.h"

namespace Server {

class PostgresAccountStore : public AccountRules::AccountStore {
public:
    // Connects, migrates, and keeps up to `poolSize` connections; throws PostgresError when
    // the server cannot be reached or its schema is newer than this program knows.
    PostgresAccountStore(const std::string& uri, std::size_t poolSize);
    ~PostgresAccountStore() override;

    static constexpr int SCHEMA_VERSION = 3;

    std::optional<AccountRules::DeviceLoginOutcome> LoginDevice(
        const AccountRules::NewAccount& fresh, bool create,
        const AccountRules::NewSession& session, AccountRules::Clock::time_point now) override;
    std::optional<AccountRules::SessionRecord> FindSession(const std::string& ticketHash) override;
    void RemoveAllSessions() override;
    void RemoveSession(const std::string& ticketHash) override;
    void RemoveExpiredSessions(AccountRules::Clock::time_point now) override;
    void PutRealtimeToken(const std::string& accountId,
                          const AccountRules::RealtimeTokenRecord& token) override;
    std::optional<AccountRules::RealtimeTokenRecord> FindRealtimeToken(
        const std::string& accountId) override;
    std::optional<AccountRules::StoredAccount> FindAccount(const std::string& accountId) override;
    std::optional<AccountRules::StoredAccount> FindAccountByDevice(
        const std::string& deviceId) override;
    std::size_t AccountCount() override;
    bool MergeUserData(const std::string& accountId, const AccountRules::UserDataMap& data,
                       std::size_t maxKeys) override;
    void SetStatistics(const std::string& accountId,
                       const std::vector<AccountRules::StatisticUpdate>& updates) override;
    void SetDisplayName(const std::string& accountId, const std::string& name) override;
    void SetAvatarUrl(const std::string& accountId, const std::string& url) override;
    std::vector<AccountRules::LeaderboardEntry> LeaderboardSlice(const std::string& statistic,
                                                                 std::int64_t start,
                                                                 std::size_t count) override;
    std::optional<std::int64_t> LeaderboardPosition(const std::string& statistic,
                                                    const std::string& accountId) override;
    bool MakeFriends(const std::string& accountId, const std::string& otherId) override;
    // Locks only what the work touches (its accounts' wallet rows, its holds), so wallet
    // transactions on other accounts run at the same time, on this node or another.
    void Transact(const std::function<void(AccountRules::WalletTransaction&)>& work) override;
    std::optional<std::int64_t> Balance(const std::string& accountId) override;
    std::vector<AccountRules::LedgerEntry> Ledger(const std::string& accountId,
                                                  std::size_t count) override;
    std::optional<AccountRules::StakeHold> FindHold(const std::string& matchId) override;

private:
    void Migrate(PostgresConnection& db);
    // Runs `work` in one transaction on a pooled connection, again (up to a few times) when
    // the server reports a serialization failure or a deadlock; rethrows anything else.
    template <class Work>
    auto InTransaction(Work work);
    // Runs one statement on its own (it is its own transaction, its reads one snapshot).
    template <class Work>
    auto InStatement(Work work);
    std::unique_ptr<PostgresConnection> Borrow();
    void GiveBack(std::unique_ptr<PostgresConnection> connection);

    std::string _uri;
    std::size_t _poolSize;
    std::mutex _poolLock;
    std::condition_variable _poolFree;
    std::size_t _open = 0;  // connections open, idle or in use
    std::vector<std::unique_ptr<PostgresConnection>> _idle;
};

}  // namespace Server
