#include "server/storage/sqlite_account_store.h"

#include <future>
#include <unordered_map>

namespace Server {

using namespace AccountRules;

namespace {

// Each entry brings the schema from the version before it to its own number; a database is
// migrated step by step at open, each step in its own transaction.
const char* const MIGRATIONS[] = {
    // 1: accounts, their user data and statistics, sessions, realtime tokens, friends.
    R"sql(
    CREATE TABLE accounts (
        seq INTEGER PRIMARY KEY,             -- creation order: breaks leaderboard ties
        id TEXT NOT NULL UNIQUE,
        device_id TEXT NOT NULL UNIQUE,
        display_name TEXT NOT NULL DEFAULT '',
        avatar_url TEXT NOT NULL DEFAULT '',
        last_login_ms INTEGER NOT NULL DEFAULT 0
    );
    CREATE TABLE user_data (
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        PRIMARY KEY (account_seq, key)
    ) WITHOUT ROWID;
    -- written = 0: a ranked statistic's starting zero, on the leaderboard but not shown as
    -- written by the account.
    CREATE TABLE statistics (
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        name TEXT NOT NULL,
        value INTEGER NOT NULL,
        written INTEGER NOT NULL,
        PRIMARY KEY (account_seq, name)
    ) WITHOUT ROWID;
    -- The leaderboard: pages and positions are read from this index, in its own order.
    CREATE INDEX statistics_rank ON statistics (name, value DESC, account_seq);
    CREATE TABLE sessions (
        ticket_hash TEXT PRIMARY KEY,        -- SHA-256 of the ticket, never the ticket
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        expires_ms INTEGER NOT NULL
    ) WITHOUT ROWID;
    CREATE INDEX sessions_expiry ON sessions (expires_ms);
    CREATE TABLE realtime_tokens (
        account_seq INTEGER PRIMARY KEY REFERENCES accounts(seq),
        token_hash TEXT NOT NULL,
        expires_ms INTEGER NOT NULL
    );
    CREATE TABLE friends (
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        friend_seq INTEGER NOT NULL REFERENCES accounts(seq),
        PRIMARY KEY (account_seq, friend_seq)
    ) WITHOUT ROWID;
    )sql",
    // 2: the server-owned wallet. Each account's "Coins" user data becomes its balance, with
    // a ledger row saying so (a value that is not a whole number counts as 0, as the game
    // has always read it), and leaves the user data: "Coins" now reads the balance.
    R"sql(
    CREATE TABLE wallets (
        account_seq INTEGER PRIMARY KEY REFERENCES accounts(seq),
        balance INTEGER NOT NULL CHECK (balance >= 0)
    );
    CREATE TABLE ledger (
        id INTEGER PRIMARY KEY,
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        change INTEGER NOT NULL,
        balance_after INTEGER NOT NULL CHECK (balance_after >= 0),
        cause TEXT NOT NULL,
        reference TEXT NOT NULL,
        time_ms INTEGER NOT NULL
    );
    CREATE INDEX ledger_account ON ledger (account_seq, id);
    -- Request ids and their answers, and the values the wallet's rules carry per account.
    CREATE TABLE wallet_texts (
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        kind TEXT NOT NULL,
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        PRIMARY KEY (account_seq, kind, key)
    ) WITHOUT ROWID;
    -- state: 0 held, 1 settled, 2 refunded. account_b NULL: a match against the computer.
    CREATE TABLE stake_holds (
        match_id TEXT PRIMARY KEY,
        account_a INTEGER NOT NULL REFERENCES accounts(seq),
        account_b INTEGER REFERENCES accounts(seq),
        rule_id TEXT NOT NULL,
        stake INTEGER NOT NULL,
        state INTEGER NOT NULL,
        winner INTEGER REFERENCES accounts(seq),
        reason TEXT NOT NULL,
        opened_ms INTEGER NOT NULL
    ) WITHOUT ROWID;
    CREATE INDEX stake_holds_open ON stake_holds (state) WHERE state = 0;
    INSERT INTO wallets (account_seq, balance)
        SELECT a.seq, COALESCE((
            SELECT CASE WHEN u.value <> '' AND u.value NOT GLOB '*[^0-9]*'
                        THEN CASE WHEN length(u.value) > 10 THEN 2147483647
                                  ELSE MIN(CAST(u.value AS INTEGER), 2147483647) END
                        ELSE 0 END
            FROM user_data u WHERE u.account_seq = a.seq AND u.key = 'Coins'), 0)
        FROM accounts a;
    INSERT INTO ledger (account_seq, change, balance_after, cause, reference, time_ms)
        SELECT account_seq, balance, balance, 'migration', 'user data "Coins"',
               CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)
        FROM wallets ORDER BY account_seq;
    DELETE FROM user_data WHERE key = 'Coins';
    )sql",
    // 3: a store's purchase token pays once for all accounts, not once per account. Tokens
    // paid before move here; one paid on several accounts stays with the oldest account.
    R"sql(
    CREATE TABLE purchase_tokens (
        token TEXT PRIMARY KEY,
        account_seq INTEGER NOT NULL REFERENCES accounts(seq),
        product_id INTEGER NOT NULL
    ) WITHOUT ROWID;
    INSERT OR IGNORE INTO purchase_tokens (token, account_seq, product_id)
        SELECT key, account_seq, CAST(value AS INTEGER) FROM wallet_texts
        WHERE kind = 'purchase_token' ORDER BY account_seq;
    DELETE FROM wallet_texts WHERE kind = 'purchase_token';
    )sql",
};
static_assert(std::size(MIGRATIONS) == SqliteAccountStore::SCHEMA_VERSION);

constexpr std::size_t MAX_WRITES_PER_COMMIT = 512;

std::int64_t ToMs(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Clock::time_point FromMs(std::int64_t ms) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

void Configure(SqliteConnection& connection) {
    connection.Execute("PRAGMA foreign_keys = ON");
    // Every commit reaches the disk before it is answered (group commit keeps this cheap).
    connection.Execute("PRAGMA synchronous = FULL");
}

std::optional<std::int64_t> SeqOf(SqliteConnection& db, const std::string& accountId) {
    auto query = db.Prepare("SELECT seq FROM accounts WHERE id = ?1");
    query.Bind(1, accountId);
    if (!query.Step()) return std::nullopt;
    return query.Integer(0);
}

std::optional<StoredAccount> ReadAccount(SqliteConnection& db, const char* where,
                                         const std::string& key) {
    StoredAccount account;
    std::int64_t seq = 0;
    {
        auto query = db.Prepare(std::string("SELECT seq, id, device_id, display_name, avatar_url, "
                                            "last_login_ms FROM accounts WHERE ") +
                                where + " = ?1");
        query.Bind(1, key);
        if (!query.Step()) return std::nullopt;
        seq = query.Integer(0);
        account.Id = query.Text(1);
        account.DeviceId = query.Text(2);
        account.DisplayName = query.Text(3);
        account.AvatarUrl = query.Text(4);
        account.LastLogin = FromMs(query.Integer(5));
    }
    {
        auto query = db.Prepare("SELECT key, value FROM user_data WHERE account_seq = ?1");
        query.Bind(1, seq);
        while (query.Step()) account.UserData[query.Text(0)] = query.Text(1);
    }
    {
        auto query = db.Prepare(
            "SELECT name, value FROM statistics WHERE account_seq = ?1 AND written = 1");
        query.Bind(1, seq);
        while (query.Step())
            account.Statistics[query.Text(0)] = static_cast<std::int32_t>(query.Integer(1));
    }
    {
        auto query = db.Prepare(
            "SELECT a.id FROM friends f JOIN accounts a ON a.seq = f.friend_seq "
            "WHERE f.account_seq = ?1 ORDER BY f.friend_seq");
        query.Bind(1, seq);
        while (query.Step()) account.FriendIds.push_back(query.Text(0));
    }
    {
        auto query = db.Prepare("SELECT balance FROM wallets WHERE account_seq = ?1");
        query.Bind(1, seq);
        if (query.Step()) account.Coins = query.Integer(0);
    }
    return account;
}

std::optional<StakeHold> ReadHold(SqliteConnection& db, const std::string& matchId) {
    auto query = db.Prepare(
        "SELECT a.id, COALESCE(b.id, ''), h.rule_id, h.stake, h.state, COALESCE(w.id, ''), "
        "h.reason, h.opened_ms FROM stake_holds h JOIN accounts a ON a.seq = h.account_a "
        "LEFT JOIN accounts b ON b.seq = h.account_b LEFT JOIN accounts w ON w.seq = h.winner "
        "WHERE h.match_id = ?1");
    query.Bind(1, matchId);
    if (!query.Step()) return std::nullopt;
    StakeHold hold;
    hold.MatchId = matchId;
    hold.AccountA = query.Text(0);
    hold.AccountB = query.Text(1);
    hold.RuleId = query.Text(2);
    hold.Stake = query.Integer(3);
    hold.State = static_cast<HoldState>(query.Integer(4));
    hold.Winner = query.Text(5);
    hold.Reason = query.Text(6);
    hold.OpenedAt = FromMs(query.Integer(7));
    return hold;
}


// The wallet's transaction over the writer connection, inside the savepoint of one write.
class SqliteWalletTransaction : public WalletTransaction {
public:
    explicit SqliteWalletTransaction(SqliteConnection& db) : _db(db) {}

    bool HasAccount(const std::string& accountId) override { return Seq(accountId).has_value(); }

    std::int64_t Balance(const std::string& accountId) override {
        auto seq = Seq(accountId);
        if (!seq) return 0;
        return BalanceOf(*seq);
    }

    std::int64_t Move(const std::string& accountId, std::int64_t change, std::string_view cause,
                      std::string_view reference, Clock::time_point time) override {
        auto seq = Seq(accountId);
        if (!seq) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        const std::int64_t after = BalanceOf(*seq) + change;
        if (after < 0)
            throw WalletRefusal{{BackendErrorCode::NotEnoughCoins,
                                 "Not enough coins: the balance would go below 0"}};
        if (after > MAX_BALANCE)
            throw WalletRefusal{{BackendErrorCode::InvalidRequest,
                                 "The balance would pass the highest balance an account holds"}};
        _db.Prepare("INSERT INTO wallets (account_seq, balance) VALUES (?1, ?2) "
                    "ON CONFLICT (account_seq) DO UPDATE SET balance = excluded.balance")
            .Bind(1, *seq)
            .Bind(2, after)
            .Run();
        _db.Prepare("INSERT INTO ledger (account_seq, change, balance_after, cause, reference, "
                    "time_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
            .Bind(1, *seq)
            .Bind(2, change)
            .Bind(3, after)
            .Bind(4, cause)
            .Bind(5, reference)
            .Bind(6, ToMs(time))
            .Run();
        return after;
    }

    std::optional<std::string> Get(const std::string& accountId, std::string_view kind,
                                   std::string_view key) override {
        auto seq = Seq(accountId);
        if (!seq) return std::nullopt;
        auto query = _db.Prepare(
            "SELECT value FROM wallet_texts WHERE account_seq = ?1 AND kind = ?2 AND key = ?3");
        query.Bind(1, *seq).Bind(2, kind).Bind(3, key);
        if (!query.Step()) return std::nullopt;
        return query.Text(0);
    }

    void Put(const std::string& accountId, std::string_view kind, std::string_view key,
             std::string_view value) override {
        auto seq = Seq(accountId);
        if (!seq) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        _db.Prepare("INSERT INTO wallet_texts (account_seq, kind, key, value) "
                    "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (account_seq, kind, key) "
                    "DO UPDATE SET value = excluded.value")
            .Bind(1, *seq)
            .Bind(2, kind)
            .Bind(3, key)
            .Bind(4, value)
            .Run();
    }

    bool RecordPurchaseToken(const std::string& accountId, std::string_view token,
                             std::int32_t productId) override {
        auto seq = Seq(accountId);
        if (!seq) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        _db.Prepare("INSERT INTO purchase_tokens (token, account_seq, product_id) "
                    "VALUES (?1, ?2, ?3) ON CONFLICT (token) DO NOTHING")
            .Bind(1, token)
            .Bind(2, *seq)
            .Bind(3, std::int64_t(productId))
            .Run();
        return _db.Changes() == 1;
    }

    std::optional<StakeHold> FindHold(const std::string& matchId) override {
        return ReadHold(_db, matchId);
    }

    void PutHold(const StakeHold& hold) override {
        auto a = Seq(hold.AccountA);
        if (!a) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        std::optional<std::int64_t> b, winner;
        if (!hold.AccountB.empty()) b = Seq(hold.AccountB);
        if (!hold.Winner.empty()) winner = Seq(hold.Winner);
        auto statement = _db.Prepare(
            "INSERT INTO stake_holds (match_id, account_a, account_b, rule_id, stake, state, "
            "winner, reason, opened_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
            "ON CONFLICT (match_id) DO UPDATE SET state = excluded.state, "
            "winner = excluded.winner, reason = excluded.reason");
        statement.Bind(1, hold.MatchId).Bind(2, *a);
        if (b) statement.Bind(3, *b);
        statement.Bind(4, hold.RuleId)
            .Bind(5, hold.Stake)
            .Bind(6, std::int64_t(static_cast<int>(hold.State)));
        if (winner) statement.Bind(7, *winner);
        statement.Bind(8, hold.Reason).Bind(9, ToMs(hold.OpenedAt));
        statement.Run();
    }

    std::vector<StakeHold> OpenMatchHolds() override {
        std::vector<std::string> ids;
        {
            auto query = _db.Prepare(
                "SELECT match_id FROM stake_holds WHERE state = 0 AND account_b IS NOT NULL "
                "ORDER BY opened_ms, match_id");
            while (query.Step()) ids.push_back(query.Text(0));
        }
        std::vector<StakeHold> holds;
        for (const auto& id : ids)
            if (auto hold = ReadHold(_db, id)) holds.push_back(std::move(*hold));
        return holds;
    }

    void AddStatistic(const std::string& accountId, std::string_view name,
                      std::int32_t delta) override {
        auto seq = Seq(accountId);
        if (!seq) return;
        _db.Prepare("INSERT INTO statistics (account_seq, name, value, written) "
                    "VALUES (?1, ?2, ?3, 1) ON CONFLICT (account_seq, name) DO UPDATE SET "
                    "value = MAX(-2147483648, MIN(2147483647, value + ?3)), written = 1")
            .Bind(1, *seq)
            .Bind(2, name)
            .Bind(3, std::int64_t(delta))
            .Run();
    }

private:
    std::optional<std::int64_t> Seq(const std::string& accountId) {
        auto known = _seqs.find(accountId);
        if (known != _seqs.end()) return known->second;
        auto seq = SeqOf(_db, accountId);
        if (seq) _seqs.emplace(accountId, *seq);
        return seq;
    }

    std::int64_t BalanceOf(std::int64_t seq) {
        auto query = _db.Prepare("SELECT balance FROM wallets WHERE account_seq = ?1");
        query.Bind(1, seq);
        return query.Step() ? query.Integer(0) : 0;
    }

    SqliteConnection& _db;
    std::unordered_map<std::string, std::int64_t> _seqs;
};

}  // namespace

struct SqliteAccountStore::Pending {
    Write Work;
    std::promise<void> Done;
};

SqliteAccountStore::SqliteAccountStore(const std::string& path) : _path(path) {
    _writer = std::make_unique<SqliteConnection>(path, true);
    _writer->Execute("PRAGMA journal_mode = WAL");
    Configure(*_writer);
    int version = 0;
    {
        auto query = _writer->Prepare("PRAGMA user_version");
        if (query.Step()) version = static_cast<int>(query.Integer(0));
    }
    if (version > SCHEMA_VERSION)
        throw SqliteError(path + " has schema version " + std::to_string(version) +
                          ", newer than this server's " + std::to_string(SCHEMA_VERSION));
    for (; version < SCHEMA_VERSION; ++version) {
        _writer->Execute("BEGIN IMMEDIATE");
        try {
            _writer->Execute(MIGRATIONS[version]);
            _writer->Execute("PRAGMA user_version = " + std::to_string(version + 1));
            _writer->Execute("COMMIT");
        } catch (...) {
            _writer->Execute("ROLLBACK");
            throw;
        }
    }
    _writerThread = std::thread([this] { WriterLoop(); });
}

SqliteAccountStore::~SqliteAccountStore() {
    {
        std::lock_guard lock(_queueLock);
        _closing = true;
    }
    _queueReady.notify_all();
    _writerThread.join();
    _idleReaders.clear();
    _writer.reset();
}

void SqliteAccountStore::RunWrite(Write write) {
    auto pending = std::make_shared<Pending>();
    pending->Work = std::move(write);
    std::future<void> done = pending->Done.get_future();
    {
        std::lock_guard lock(_queueLock);
        if (_closing) throw SqliteError("the database is closing");
        _queue.push_back(pending);
    }
    _queueReady.notify_one();
    done.get();  // rethrows what the write threw
}

void SqliteAccountStore::WriterLoop() {
    while (true) {
        std::vector<std::shared_ptr<Pending>> group;
        {
            std::unique_lock lock(_queueLock);
            _queueReady.wait(lock, [this] { return _closing || !_queue.empty(); });
            if (_queue.empty()) return;  // closing, and nothing left to write
            while (!_queue.empty() && group.size() < MAX_WRITES_PER_COMMIT) {
                group.push_back(std::move(_queue.front()));
                _queue.pop_front();
            }
        }
        std::vector<std::exception_ptr> failures(group.size());
        try {
            _writer->Execute("BEGIN IMMEDIATE");
            for (std::size_t i = 0; i < group.size(); ++i) {
                _writer->Execute("SAVEPOINT one_write");
                try {
                    group[i]->Work(*_writer);
                    _writer->Execute("RELEASE one_write");
                } catch (...) {
                    failures[i] = std::current_exception();
                    _writer->Execute("ROLLBACK TO one_write");
                    _writer->Execute("RELEASE one_write");
                }
            }
            _writer->Execute("COMMIT");
        } catch (...) {
            // The transaction as a whole failed: nothing of the group is stored.
            try {
                _writer->Execute("ROLLBACK");
            } catch (...) {
            }
            for (auto& failure : failures) failure = std::current_exception();
        }
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (failures[i])
                group[i]->Done.set_exception(failures[i]);
            else
                group[i]->Done.set_value();
        }
    }
}

template <class Read>
auto SqliteAccountStore::RunRead(Read read) {
    std::unique_ptr<SqliteConnection> connection;
    {
        // A few connections with warm caches serve better than one per thread.
        std::unique_lock lock(_readersLock);
        _readerFree.wait(lock, [this] { return !_idleReaders.empty() || _readers < MAX_READERS; });
        if (!_idleReaders.empty()) {
            connection = std::move(_idleReaders.back());
            _idleReaders.pop_back();
        } else {
            ++_readers;
        }
    }
    struct GiveBack {
        SqliteAccountStore* store;
        std::unique_ptr<SqliteConnection>& connection;
        ~GiveBack() {
            {
                std::lock_guard lock(store->_readersLock);
                if (connection)
                    store->_idleReaders.push_back(std::move(connection));
                else
                    --store->_readers;  // it failed to open
            }
            store->_readerFree.notify_one();
        }
    } giveBack{this, connection};
    if (!connection) {
        auto opened = std::make_unique<SqliteConnection>(_path, false);
        opened->Execute("PRAGMA query_only = ON");
        connection = std::move(opened);
    }
    // A read is one transaction, so it sees one consistent state.
    connection->Execute("BEGIN");
    struct End {
        SqliteConnection& db;
        ~End() {
            try {
                db.Execute("COMMIT");
            } catch (...) {
            }
        }
    } end{*connection};
    return read(*connection);
}

std::optional<DeviceLoginOutcome> SqliteAccountStore::LoginDevice(const NewAccount& fresh,
                                                                  bool create,
                                                                  const NewSession& session,
                                                                  Clock::time_point now) {
    std::optional<DeviceLoginOutcome> outcome;
    RunWrite([&](SqliteConnection& db) {
        std::int64_t seq = 0;
        DeviceLoginOutcome result;
        {
            auto query = db.Prepare("SELECT seq, id FROM accounts WHERE device_id = ?1");
            query.Bind(1, fresh.DeviceId);
            if (query.Step()) {
                seq = query.Integer(0);
                result.AccountId = query.Text(1);
            }
        }
        if (result.AccountId.empty()) {
            if (!create) return;
            db.Prepare("INSERT INTO accounts (id, device_id, last_login_ms) VALUES (?1, ?2, ?3)")
                .Bind(1, fresh.Id)
                .Bind(2, fresh.DeviceId)
                .Bind(3, ToMs(now))
                .Run();
            seq = db.LastInsertRowId();
            for (const auto& statistic : fresh.RankedStatistics)
                db.Prepare("INSERT INTO statistics (account_seq, name, value, written) "
                           "VALUES (?1, ?2, 0, 0)")
                    .Bind(1, seq)
                    .Bind(2, statistic)
                    .Run();
            db.Prepare("INSERT INTO wallets (account_seq, balance) VALUES (?1, ?2)")
                .Bind(1, seq)
                .Bind(2, fresh.StartingCoins)
                .Run();
            if (fresh.StartingCoins > 0)
                db.Prepare("INSERT INTO ledger (account_seq, change, balance_after, cause, "
                           "reference, time_ms) VALUES (?1, ?2, ?2, ?3, '', ?4)")
                    .Bind(1, seq)
                    .Bind(2, fresh.StartingCoins)
                    .Bind(3, LedgerCause::Welcome)
                    .Bind(4, ToMs(now))
                    .Run();
            result.AccountId = fresh.Id;
            result.NewlyCreated = true;
        } else {
            db.Prepare("UPDATE accounts SET last_login_ms = ?2 WHERE seq = ?1")
                .Bind(1, seq)
                .Bind(2, ToMs(now))
                .Run();
        }
        db.Prepare("INSERT INTO sessions (ticket_hash, account_seq, expires_ms) VALUES (?1, ?2, ?3)")
            .Bind(1, session.TicketHash)
            .Bind(2, seq)
            .Bind(3, ToMs(session.ExpiresAt))
            .Run();
        outcome = result;
    });
    return outcome;
}

std::optional<SessionRecord> SqliteAccountStore::FindSession(const std::string& ticketHash) {
    return RunRead([&](SqliteConnection& db) -> std::optional<SessionRecord> {
        auto query = db.Prepare(
            "SELECT a.id, s.expires_ms FROM sessions s JOIN accounts a ON a.seq = s.account_seq "
            "WHERE s.ticket_hash = ?1");
        query.Bind(1, ticketHash);
        if (!query.Step()) return std::nullopt;
        return SessionRecord{query.Text(0), FromMs(query.Integer(1))};
    });
}

void SqliteAccountStore::RemoveAllSessions() {
    RunWrite([](SqliteConnection& db) { db.Prepare("DELETE FROM sessions").Run(); });
}

void SqliteAccountStore::RemoveSession(const std::string& ticketHash) {
    RunWrite([&](SqliteConnection& db) {
        db.Prepare(
              "DELETE FROM realtime_tokens WHERE account_seq = "
              "(SELECT account_seq FROM sessions WHERE ticket_hash = ?1)")
            .Bind(1, ticketHash)
            .Run();
        db.Prepare("DELETE FROM sessions WHERE ticket_hash = ?1").Bind(1, ticketHash).Run();
    });
}

void SqliteAccountStore::RemoveExpiredSessions(Clock::time_point now) {
    RunWrite([&](SqliteConnection& db) {
        db.Prepare("DELETE FROM sessions WHERE expires_ms <= ?1").Bind(1, ToMs(now)).Run();
        db.Prepare("DELETE FROM realtime_tokens WHERE expires_ms <= ?1").Bind(1, ToMs(now)).Run();
    });
}

void SqliteAccountStore::PutRealtimeToken(const std::string& accountId,
                                          const RealtimeTokenRecord& token) {
    RunWrite([&](SqliteConnection& db) {
        auto seq = SeqOf(db, accountId);
        if (!seq) return;
        db.Prepare(
              "INSERT INTO realtime_tokens (account_seq, token_hash, expires_ms) "
              "VALUES (?1, ?2, ?3) ON CONFLICT (account_seq) DO UPDATE SET "
              "token_hash = excluded.token_hash, expires_ms = excluded.expires_ms")
            .Bind(1, *seq)
            .Bind(2, token.TokenHash)
            .Bind(3, ToMs(token.ExpiresAt))
            .Run();
    });
}

std::optional<RealtimeTokenRecord> SqliteAccountStore::FindRealtimeToken(
    const std::string& accountId) {
    return RunRead([&](SqliteConnection& db) -> std::optional<RealtimeTokenRecord> {
        auto query = db.Prepare(
            "SELECT t.token_hash, t.expires_ms FROM realtime_tokens t "
            "JOIN accounts a ON a.seq = t.account_seq WHERE a.id = ?1");
        query.Bind(1, accountId);
        if (!query.Step()) return std::nullopt;
        return RealtimeTokenRecord{query.Text(0), FromMs(query.Integer(1))};
    });
}

std::optional<StoredAccount> SqliteAccountStore::FindAccount(const std::string& accountId) {
    return RunRead([&](SqliteConnection& db) { return ReadAccount(db, "id", accountId); });
}

std::optional<StoredAccount> SqliteAccountStore::FindAccountByDevice(const std::string& deviceId) {
    return RunRead([&](SqliteConnection& db) { return ReadAccount(db, "device_id", deviceId); });
}

std::size_t SqliteAccountStore::AccountCount() {
    return RunRead([](SqliteConnection& db) {
        auto query = db.Prepare("SELECT COUNT(*) FROM accounts");
        query.Step();
        return static_cast<std::size_t>(query.Integer(0));
    });
}

bool SqliteAccountStore::MergeUserData(const std::string& accountId, const UserDataMap& data,
                                       std::size_t maxKeys) {
    bool merged = false;
    RunWrite([&](SqliteConnection& db) {
        auto seq = SeqOf(db, accountId);
        if (!seq) return;
        std::size_t total = 0;
        {
            auto query = db.Prepare("SELECT COUNT(*) FROM user_data WHERE account_seq = ?1");
            query.Bind(1, *seq);
            query.Step();
            total = static_cast<std::size_t>(query.Integer(0));
        }
        for (const auto& entry : data) {
            auto query =
                db.Prepare("SELECT 1 FROM user_data WHERE account_seq = ?1 AND key = ?2");
            query.Bind(1, *seq).Bind(2, entry.first);
            if (!query.Step()) ++total;
        }
        if (total > maxKeys) return;
        for (const auto& [key, value] : data)
            db.Prepare(
                  "INSERT INTO user_data (account_seq, key, value) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (account_seq, key) DO UPDATE SET value = excluded.value")
                .Bind(1, *seq)
                .Bind(2, key)
                .Bind(3, value)
                .Run();
        merged = true;
    });
    return merged;
}

void SqliteAccountStore::SetStatistics(const std::string& accountId,
                                       const std::vector<StatisticUpdate>& updates) {
    RunWrite([&](SqliteConnection& db) {
        auto seq = SeqOf(db, accountId);
        if (!seq) return;
        for (const auto& update : updates)
            db.Prepare(
                  "INSERT INTO statistics (account_seq, name, value, written) "
                  "VALUES (?1, ?2, ?3, 1) ON CONFLICT (account_seq, name) DO UPDATE SET "
                  "value = excluded.value, written = 1")
                .Bind(1, *seq)
                .Bind(2, update.Name)
                .Bind(3, std::int64_t(update.Value))
                .Run();
    });
}

void SqliteAccountStore::SetDisplayName(const std::string& accountId, const std::string& name) {
    RunWrite([&](SqliteConnection& db) {
        db.Prepare("UPDATE accounts SET display_name = ?2 WHERE id = ?1")
            .Bind(1, accountId)
            .Bind(2, name)
            .Run();
    });
}

void SqliteAccountStore::SetAvatarUrl(const std::string& accountId, const std::string& url) {
    RunWrite([&](SqliteConnection& db) {
        db.Prepare("UPDATE accounts SET avatar_url = ?2 WHERE id = ?1")
            .Bind(1, accountId)
            .Bind(2, url)
            .Run();
    });
}

std::vector<LeaderboardEntry> SqliteAccountStore::LeaderboardSlice(const std::string& statistic,
                                                                   std::int64_t start,
                                                                   std::size_t count) {
    return RunRead([&](SqliteConnection& db) {
        std::vector<LeaderboardEntry> entries;
        std::vector<std::int64_t> seqs;
        {
            auto query = db.Prepare(
                "SELECT s.value, a.id, a.display_name, a.avatar_url, a.seq FROM statistics s "
                "JOIN accounts a ON a.seq = s.account_seq WHERE s.name = ?1 "
                "ORDER BY s.value DESC, s.account_seq LIMIT ?2 OFFSET ?3");
            query.Bind(1, statistic).Bind(2, std::int64_t(count)).Bind(3, start);
            for (std::int64_t position = start; query.Step(); ++position) {
                LeaderboardEntry entry;
                entry.Position = static_cast<std::int32_t>(position);
                entry.Value = static_cast<std::int32_t>(query.Integer(0));
                entry.Profile = {query.Text(1), query.Text(2), query.Text(3)};
                entries.push_back(std::move(entry));
                seqs.push_back(query.Integer(4));
            }
        }
        // The written statistics of the whole page in one query over the same index range.
        std::unordered_map<std::int64_t, std::size_t> indexOf;
        for (std::size_t i = 0; i < seqs.size(); ++i) indexOf[seqs[i]] = i;
        auto query = db.Prepare(
            "SELECT st.account_seq, st.name, st.value FROM (SELECT account_seq FROM statistics "
            "WHERE name = ?1 ORDER BY value DESC, account_seq LIMIT ?2 OFFSET ?3) page "
            "JOIN statistics st ON st.account_seq = page.account_seq AND st.written = 1");
        query.Bind(1, statistic).Bind(2, std::int64_t(count)).Bind(3, start);
        while (query.Step()) {
            auto it = indexOf.find(query.Integer(0));
            if (it != indexOf.end())
                entries[it->second].Statistics[query.Text(1)] =
                    static_cast<std::int32_t>(query.Integer(2));
        }
        return entries;
    });
}

std::optional<std::int64_t> SqliteAccountStore::LeaderboardPosition(const std::string& statistic,
                                                                    const std::string& accountId) {
    return RunRead([&](SqliteConnection& db) -> std::optional<std::int64_t> {
        std::int64_t seq = 0, value = 0;
        {
            auto query = db.Prepare(
                "SELECT s.account_seq, s.value FROM statistics s JOIN accounts a "
                "ON a.seq = s.account_seq WHERE a.id = ?1 AND s.name = ?2");
            query.Bind(1, accountId).Bind(2, statistic);
            if (!query.Step()) return std::nullopt;
            seq = query.Integer(0);
            value = query.Integer(1);
        }
        // Two range counts on the rank index: everyone with more, and the older ones level.
        auto above = db.Prepare("SELECT COUNT(*) FROM statistics WHERE name = ?1 AND value > ?2");
        above.Bind(1, statistic).Bind(2, value);
        above.Step();
        auto level = db.Prepare(
            "SELECT COUNT(*) FROM statistics WHERE name = ?1 AND value = ?2 AND account_seq < ?3");
        level.Bind(1, statistic).Bind(2, value).Bind(3, seq);
        level.Step();
        return above.Integer(0) + level.Integer(0);
    });
}

bool SqliteAccountStore::MakeFriends(const std::string& accountId, const std::string& otherId) {
    bool made = false;
    RunWrite([&](SqliteConnection& db) {
        auto one = SeqOf(db, accountId);
        auto other = SeqOf(db, otherId);
        if (!one || !other || *one == *other) return;
        for (auto [from, to] : {std::pair{*one, *other}, std::pair{*other, *one}})
            db.Prepare("INSERT OR IGNORE INTO friends (account_seq, friend_seq) VALUES (?1, ?2)")
                .Bind(1, from)
                .Bind(2, to)
                .Run();
        made = true;
    });
    return made;
}

void SqliteAccountStore::Transact(const std::function<void(WalletTransaction&)>& work) {
    RunWrite([&](SqliteConnection& db) {
        SqliteWalletTransaction transaction(db);
        work(transaction);
    });
}

std::optional<std::int64_t> SqliteAccountStore::Balance(const std::string& accountId) {
    return RunRead([&](SqliteConnection& db) -> std::optional<std::int64_t> {
        auto query = db.Prepare(
            "SELECT COALESCE(w.balance, 0) FROM accounts a LEFT JOIN wallets w "
            "ON w.account_seq = a.seq WHERE a.id = ?1");
        query.Bind(1, accountId);
        if (!query.Step()) return std::nullopt;
        return query.Integer(0);
    });
}

std::vector<LedgerEntry> SqliteAccountStore::Ledger(const std::string& accountId,
                                                    std::size_t count) {
    return RunRead([&](SqliteConnection& db) {
        std::vector<LedgerEntry> entries;
        auto query = db.Prepare(
            "SELECT l.id, l.change, l.balance_after, l.cause, l.reference, l.time_ms "
            "FROM ledger l JOIN accounts a ON a.seq = l.account_seq WHERE a.id = ?1 "
            "ORDER BY l.id DESC LIMIT ?2");
        query.Bind(1, accountId).Bind(2, std::int64_t(count));
        while (query.Step())
            entries.push_back({query.Integer(0), query.Integer(1), query.Integer(2),
                               query.Text(3), query.Text(4), FromMs(query.Integer(5))});
        return entries;
    });
}

std::optional<StakeHold> SqliteAccountStore::FindHold(const std::string& matchId) {
    return RunRead([&](SqliteConnection& db) { return ReadHold(db, matchId); });
}

}  // namespace Server
