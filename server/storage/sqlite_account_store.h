#pragma once
// The account store in a SQLite file: WAL journal, synchronous=FULL (a commit is on disk
// before the call returns), the schema created or migrated at open from its recorded
// version, and every statement prepared once with bound parameters.
//
// Writes go through one writer thread that commits what has queued up meanwhile as one
// transaction (group commit): each caller waits until the transaction holding its write is
// committed, so a write is answered only once it is durable, and many writers share one
// disk flush. Reads run at once on a pool of reader connections (WAL lets them read while the
// writer writes). Thread-safe.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account_rules/account_store.h"
#include "server/storage/sqlite_connection.h"

namespace Server {

class SqliteAccountStore : public AccountRules::AccountStore {
public:
    // Opens (creating when absent) and migrates the database; throws std::runtime_error when
    // the file cannot be opened or its schema is newer than this program knows.
    explicit SqliteAccountStore(const std::string& path);
    // Finishes the queued writes, then closes the database.
    ~SqliteAccountStore() override;

    // The schema version this program writes.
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
    // A wallet transaction is one write: it shares the group's commit in a savepoint of its
    // own, so a refused one undoes only itself.
    void Transact(const std::function<void(AccountRules::WalletTransaction&)>& work) override;
    std::optional<std::int64_t> Balance(const std::string& accountId) override;
    std::vector<AccountRules::LedgerEntry> Ledger(const std::string& accountId,
                                                  std::size_t count) override;
    std::optional<AccountRules::StakeHold> FindHold(const std::string& matchId) override;

private:
    // A write runs on the writer connection inside the group's transaction (in a savepoint
    // of its own, so a failing one undoes only itself).
    using Write = std::function<void(SqliteConnection&)>;
    void RunWrite(Write write);
    void WriterLoop();

    // Runs a read on an idle reader connection (opening one when none is idle).
    template <class Read>
    auto RunRead(Read read);

    std::string _path;
    std::unique_ptr<SqliteConnection> _writer;

    struct Pending;
    std::mutex _queueLock;
    std::condition_variable _queueReady;
    std::deque<std::shared_ptr<Pending>> _queue;
    bool _closing = false;
    std::thread _writerThread;

    static constexpr std::size_t MAX_READERS = 8;
    std::mutex _readersLock;
    std::condition_variable _readerFree;
    std::size_t _readers = 0;  // open reader connections, idle or in use
    std::vector<std::unique_ptr<SqliteConnection>> _idleReaders;
};

}  // namespace Server
