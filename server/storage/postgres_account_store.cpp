/*
 * Stores accounts, sessions, statistics, friends and coin wallets in PostgreSQL through a bounded
 * pool of connections. The constructor brings the schema up to date on the first connection before
 * the pool is used. Calls that need one statement go through InStatement, which borrows a
 * connection and gives it back; wallet work goes through InTransaction, which also commits, rolls
 * back and retries. Inside a wallet transaction PostgresWalletTransaction locks rows before it
 * relies on them and caches balances until the end. Accounts are known outside by their text id
 * and joined inside by seq, which also serves as their age.
 */
#include "server/storage/postgres_account_store.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <unordered_map>

namespace Server {

using namespace AccountRules;

namespace {

// Each entry brings the schema from the version before it to its own number.
const char* const MIGRATIONS[] = {
    // 1: accounts, their user data and statistics, sessions, realtime tokens, friends.
    R"sql(
    CREATE TABLE accounts (
        seq BIGSERIAL PRIMARY KEY,           -- creation order: breaks leaderboard ties
        id TEXT NOT NULL UNIQUE,
        device_id TEXT NOT NULL UNIQUE,
        display_name TEXT NOT NULL DEFAULT '',
        avatar_url TEXT NOT NULL DEFAULT '',
        last_login_ms BIGINT NOT NULL DEFAULT 0
    );
    CREATE TABLE user_data (
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        PRIMARY KEY (account_seq, key)
    );
    -- written = false: a ranked statistic's starting zero, on the leaderboard but not shown
    -- as written by the account.
    CREATE TABLE statistics (
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        name TEXT NOT NULL,
        value BIGINT NOT NULL,
        written BOOLEAN NOT NULL,
        PRIMARY KEY (account_seq, name)
    );
    CREATE INDEX statistics_rank ON statistics (name, value DESC, account_seq);
    CREATE TABLE sessions (
        ticket_hash TEXT PRIMARY KEY,        -- SHA-256 of the ticket, never the ticket
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        expires_ms BIGINT NOT NULL
    );
    CREATE INDEX sessions_expiry ON sessions (expires_ms);
    CREATE TABLE realtime_tokens (
        account_seq BIGINT PRIMARY KEY REFERENCES accounts(seq),
        token_hash TEXT NOT NULL,
        expires_ms BIGINT NOT NULL
    );
    CREATE INDEX realtime_tokens_expiry ON realtime_tokens (expires_ms);
    CREATE TABLE friends (
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        friend_seq BIGINT NOT NULL REFERENCES accounts(seq),
        PRIMARY KEY (account_seq, friend_seq)
    );
    )sql",
    // 2: the server-owned wallet; each account's "Coins" user data becomes its balance with a
    // ledger row saying so (a value that is not a whole number counts as 0), and leaves the
    // user data: "Coins" now reads the balance.
    R"sql(
    CREATE TABLE wallets (
        account_seq BIGINT PRIMARY KEY REFERENCES accounts(seq),
        balance BIGINT NOT NULL CHECK (balance >= 0)
    );
    CREATE TABLE ledger (
        id BIGSERIAL PRIMARY KEY,
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        change BIGINT NOT NULL,
        balance_after BIGINT NOT NULL CHECK (balance_after >= 0),
        cause TEXT NOT NULL,
        reference TEXT NOT NULL,
        time_ms BIGINT NOT NULL
    );
    CREATE INDEX ledger_account ON ledger (account_seq, id);
    CREATE TABLE wallet_texts (
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        kind TEXT NOT NULL,
        key TEXT NOT NULL,
        value TEXT NOT NULL,
        PRIMARY KEY (account_seq, kind, key)
    );
    -- state: 0 held, 1 settled, 2 refunded. account_b NULL: a match against the computer.
    CREATE TABLE stake_holds (
        match_id TEXT PRIMARY KEY,
        account_a BIGINT NOT NULL REFERENCES accounts(seq),
        account_b BIGINT REFERENCES accounts(seq),
        rule_id TEXT NOT NULL,
        stake BIGINT NOT NULL,
        state INTEGER NOT NULL,
        winner BIGINT REFERENCES accounts(seq),
        reason TEXT NOT NULL,
        opened_ms BIGINT NOT NULL
    );
    CREATE INDEX stake_holds_open ON stake_holds (state) WHERE state = 0;
    INSERT INTO wallets (account_seq, balance)
        SELECT a.seq, COALESCE((
            SELECT CASE WHEN u.value ~ '^[0-9]+$'
                        THEN CASE WHEN length(u.value) > 10 THEN 2147483647
                                  ELSE LEAST(u.value::BIGINT, 2147483647) END
                        ELSE 0 END
            FROM user_data u WHERE u.account_seq = a.seq AND u.key = 'Coins'), 0)
        FROM accounts a;
    INSERT INTO ledger (account_seq, change, balance_after, cause, reference, time_ms)
        SELECT account_seq, balance, balance, 'migration', 'user data "Coins"',
               (EXTRACT(EPOCH FROM clock_timestamp()) * 1000)::BIGINT
        FROM wallets ORDER BY account_seq;
    DELETE FROM user_data WHERE key = 'Coins';
    )sql",
    // 3: a store's purchase token pays once for all accounts, not once per account (tokens
    // paid before move here; one paid on several accounts stays with the oldest account);
    // and the two calls made most, a device login and a user-data merge, as functions: one
    // round trip each, where every statement inside still sees what committed before it.
    R"sql(
    CREATE TABLE purchase_tokens (
        token TEXT PRIMARY KEY,
        account_seq BIGINT NOT NULL REFERENCES accounts(seq),
        product_id INTEGER NOT NULL
    );
    INSERT INTO purchase_tokens (token, account_seq, product_id)
        SELECT DISTINCT ON (key) key, account_seq,
               CASE WHEN value ~ '^[0-9]{1,9}$' THEN value::INTEGER ELSE 0 END
        FROM wallet_texts WHERE kind = 'purchase_token' ORDER BY key, account_seq;
    DELETE FROM wallet_texts WHERE kind = 'purchase_token';

    -- The account's id and whether this login made it; no row when there is no account.
    CREATE FUNCTION draughts_login_device(new_id TEXT, device TEXT, now_ms BIGINT,
            may_create BOOLEAN, ranked JSONB, coins BIGINT, welcome TEXT, ticket_hash TEXT,
            expires_ms BIGINT)
        RETURNS TABLE (account_id TEXT, created BOOLEAN) LANGUAGE plpgsql AS $$
    DECLARE
        account BIGINT;
        id_found TEXT;
    BEGIN
        IF may_create THEN
            -- Two first logins of one device at once: one inserts, the other waits for it
            -- and then finds its row below.
            INSERT INTO accounts (id, device_id, last_login_ms) VALUES (new_id, device, now_ms)
                ON CONFLICT (device_id) DO NOTHING RETURNING seq INTO account;
            IF account IS NOT NULL THEN
                INSERT INTO statistics (account_seq, name, value, written)
                    SELECT account, name, 0, false FROM jsonb_array_elements_text(ranked) name;
                INSERT INTO wallets (account_seq, balance) VALUES (account, coins);
                IF coins > 0 THEN
                    INSERT INTO ledger (account_seq, change, balance_after, cause, reference,
                                        time_ms)
                        VALUES (account, coins, coins, welcome, '', now_ms);
                END IF;
                INSERT INTO sessions VALUES (ticket_hash, account, expires_ms);
                RETURN QUERY SELECT new_id, true;
                RETURN;
            END IF;
        END IF;
        UPDATE accounts SET last_login_ms = now_ms WHERE device_id = device
            RETURNING seq, id INTO account, id_found;
        IF account IS NULL THEN
            RETURN;
        END IF;
        INSERT INTO sessions VALUES (ticket_hash, account, expires_ms);
        RETURN QUERY SELECT id_found, false;
    END $$;

    -- False, and nothing written, for an unknown account or a merge that would pass the cap.
    -- The account row is locked first, so two merges at once cannot both pass the cap.
    CREATE FUNCTION draughts_merge_user_data(account_id TEXT, pairs JSONB, max_keys BIGINT)
        RETURNS BOOLEAN LANGUAGE plpgsql AS $$
    DECLARE
        account BIGINT;
        kept BIGINT;
    BEGIN
        SELECT seq INTO account FROM accounts WHERE id = account_id FOR UPDATE;
        IF account IS NULL THEN
            RETURN false;
        END IF;
        SELECT COUNT(*) INTO kept FROM user_data u WHERE u.account_seq = account AND NOT (pairs ? u.key);
        IF kept + (SELECT COUNT(*) FROM jsonb_object_keys(pairs)) > max_keys THEN
            RETURN false;
        END IF;
        INSERT INTO user_data (account_seq, key, value)
            SELECT account, p.key, p.value FROM jsonb_each_text(pairs) p
            ON CONFLICT (account_seq, key) DO UPDATE SET value = excluded.value;
        RETURN true;
    END $$;
    )sql",
};
// Entry i takes the schema from version i to i + 1, so the number of entries has to equal the
// version the server expects. Adding a migration without raising SCHEMA_VERSION, or the reverse,
// stops the build here.
static_assert(std::size(MIGRATIONS) == PostgresAccountStore::SCHEMA_VERSION);

// Any number: it only has to be the same on every node.
constexpr std::int64_t MIGRATION_LOCK = 0x64726175676874;
// Counts the first run too: a transaction is run at most five times, with at most four pauses
// between, and the error of the fifth run reaches the caller.
constexpr int MAX_ATTEMPTS = 5;

// Times are stored as whole milliseconds since the clock's epoch. The cast drops any finer part,
// so a time written and read back through FromMs can differ from the original by less than one
// millisecond.
std::int64_t ToMs(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Clock::time_point FromMs(std::int64_t ms) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

// A plain read that locks nothing. An empty result means there is no such account, which Touch
// relies on to tell an unknown account from one that merely lacks a wallet row.
std::optional<std::int64_t> SeqOf(PostgresConnection& db, const std::string& accountId) {
    auto rows = db.Run("SELECT seq FROM accounts WHERE id = $1", {accountId});
    if (rows.Empty()) return std::nullopt;
    return rows.Integer(0, 0);
}

// The account with its user data, written statistics, friends and balance, in one statement:
// one snapshot, so no transaction around it.
std::optional<StoredAccount> ReadAccount(PostgresConnection& db, bool byDevice,
                                         const std::string& key) {
    // Each list is gathered in its own subquery, so the statement yields one row per account
    // however many keys, statistics or friends it has; joining them directly would multiply the
    // rows. An aggregate over no rows is NULL, and COALESCE turns that into an empty JSON object
    // or array that the parser below accepts. Statistics with written = false are left out, so a
    // ranked starting zero does not show up as the account's own.
    static const std::string columns =
        "SELECT a.id, a.device_id, a.display_name, a.avatar_url, a.last_login_ms, "
        "(SELECT COALESCE(jsonb_object_agg(u.key, u.value), '{}') FROM user_data u "
        "WHERE u.account_seq = a.seq)::text, "
        "(SELECT COALESCE(jsonb_object_agg(s.name, s.value), '{}') FROM statistics s "
        "WHERE s.account_seq = a.seq AND s.written)::text, "
        "(SELECT COALESCE(jsonb_agg(b.id ORDER BY f.friend_seq), '[]') FROM friends f "
        "JOIN accounts b ON b.seq = f.friend_seq WHERE f.account_seq = a.seq)::text, "
        "(SELECT w.balance FROM wallets w WHERE w.account_seq = a.seq) FROM accounts a ";
    // The static strings are put together once, on the first call, and shared by later calls. The
    // key itself travels as a parameter and is not part of the text.
    static const std::string byDeviceSql = columns + "WHERE a.device_id = $1";
    static const std::string byIdSql = columns + "WHERE a.id = $1";
    auto rows = db.Run(byDevice ? byDeviceSql : byIdSql, {key});
    if (rows.Empty()) return std::nullopt;
    StoredAccount account;
    account.Id = rows.Text(0, 0);
    account.DeviceId = rows.Text(0, 1);
    account.DisplayName = rows.Text(0, 2);
    account.AvatarUrl = rows.Text(0, 3);
    account.LastLogin = FromMs(rows.Integer(0, 4));
    const auto data = nlohmann::json::parse(rows.Text(0, 5));
    for (const auto& [name, value] : data.items())
        account.UserData[name] = value.get<std::string>();
    const auto statistics = nlohmann::json::parse(rows.Text(0, 6));
    // Values are kept as BIGINT but read as 32-bit numbers, which is why AddStatistic clamps its
    // sums to that range.
    for (const auto& [name, value] : statistics.items())
        account.Statistics[name] = value.get<std::int32_t>();
    for (const auto& id : nlohmann::json::parse(rows.Text(0, 7)))
        account.FriendIds.push_back(id.get<std::string>());
    // The subquery gives NULL for an account without a wallet row; Coins then keeps the default of
    // StoredAccount.
    if (!rows.IsNull(0, 8)) account.Coins = rows.Integer(0, 8);
    return account;
}

std::optional<StakeHold> ReadHold(PostgresConnection& db, const std::string& matchId,
                                  bool lock = false) {
    // The two texts differ only in the closing FOR UPDATE OF h. Naming h is required: PostgreSQL
    // refuses to lock the nullable side of an outer join, which the joins for account_b and winner
    // have. It also keeps the account rows unlocked, so reading a hold does not block other work
    // on those accounts.
    auto rows = db.Run(
        lock ? "SELECT a.id, COALESCE(b.id, ''), h.rule_id, h.stake, h.state, COALESCE(w.id, ''), "
               "h.reason, h.opened_ms FROM stake_holds h JOIN accounts a ON a.seq = h.account_a "
               "LEFT JOIN accounts b ON b.seq = h.account_b LEFT JOIN accounts w ON "
               "w.seq = h.winner WHERE h.match_id = $1 FOR UPDATE OF h"
             : "SELECT a.id, COALESCE(b.id, ''), h.rule_id, h.stake, h.state, COALESCE(w.id, ''), "
               "h.reason, h.opened_ms FROM stake_holds h JOIN accounts a ON a.seq = h.account_a "
               "LEFT JOIN accounts b ON b.seq = h.account_b LEFT JOIN accounts w ON "
               "w.seq = h.winner WHERE h.match_id = $1",
        {matchId});
    if (rows.Empty()) return std::nullopt;
    StakeHold hold;
    hold.MatchId = matchId;
    hold.AccountA = rows.Text(0, 0);
    // An empty string stands for NULL here and in Winner: no second account, or no winner
    // recorded. PutHold turns it back into NULL when writing.
    hold.AccountB = rows.Text(0, 1);
    hold.RuleId = rows.Text(0, 2);
    hold.Stake = rows.Integer(0, 3);
    // The number in the table is the enum value itself, so renumbering HoldState would change the
    // meaning of rows already stored.
    hold.State = static_cast<HoldState>(rows.Integer(0, 4));
    hold.Winner = rows.Text(0, 5);
    hold.Reason = rows.Text(0, 6);
    hold.OpenedAt = FromMs(rows.Integer(0, 7));
    return hold;
}

// Locks a wallet row and reads its balance after the lock (FOR UPDATE reads the newest
// version, whatever this statement's snapshot).
const char* const LOCK_WALLET =
    "SELECT w.account_seq, w.balance FROM wallets w JOIN accounts a ON a.seq = w.account_seq "
    "WHERE a.id = $1 FOR UPDATE OF w";

// The wallet's transaction on one connection, inside the store's transaction. It locks what
// it reads before writing, so transactions on other accounts and matches run beside it:
// - an account's wallet row, on the first touch of the account (its balance, ledger and
//   texts: request ids, tokens, counters, ratings are all read under it), and the balance is
//   then kept here, since no one else can change it until the commit;
// - a hold's row, or, for a match id with no hold yet, an advisory lock on the id, so two
//   transactions cannot both find it missing and both take the stakes.
// The lock order is holds first, then accounts in seq order (LockAccounts): the wallet's
// calls that touch two accounts name them before touching either.
class PostgresWalletTransaction : public WalletTransaction {
public:
    // Neither begins nor commits anything: InTransaction does both around the work, and the
    // connection must outlive this object.
    explicit PostgresWalletTransaction(PostgresConnection& db) : _db(db) {}

    void LockAccounts(const std::vector<std::string>& accountIds) override {
        // Accounts already in the cache were locked earlier in this transaction and are left out,
        // so a repeated call does not query them again.
        nlohmann::json fresh = nlohmann::json::array();
        for (const auto& id : accountIds)
            if (!_wallets.count(id)) fresh.push_back(id);
        // With two or more accounts, one statement locks the wallets in seq order, whatever order
        // the caller used. If one transaction names accounts with seq 3 and 8 and another names 8
        // and 3, both go for 3 first, so one waits instead of each holding what the other needs. A
        // single account has no order to keep and is left to Touch.
        if (fresh.size() > 1) {
            auto rows = _db.Run(
                "SELECT a.id, w.account_seq, w.balance FROM wallets w JOIN accounts a "
                "ON a.seq = w.account_seq WHERE a.id IN "
                "(SELECT jsonb_array_elements_text($1::jsonb)) ORDER BY w.account_seq "
                "FOR UPDATE OF w",
                {fresh.dump()});
            for (int i = 0; i < rows.Rows(); ++i)
                _wallets[rows.Text(i, 0)] = Wallet{rows.Integer(i, 1), rows.Integer(i, 2)};
        }
        for (const auto& id : accountIds) Touch(id);  // unknown ones, and a single one
    }

    // Asking is not free of effects: Touch locks the wallet until the transaction ends and adds a
    // wallet row if the account has none.
    bool HasAccount(const std::string& accountId) override { return Touch(accountId).has_value(); }

    std::int64_t Balance(const std::string& accountId) override {
        const auto& wallet = Touch(accountId);
        // An unknown account reads as 0 here, the same as an empty wallet; HasAccount tells the
        // two apart.
        return wallet ? wallet->balance : 0;
    }

    std::int64_t Move(const std::string& accountId, std::int64_t change, std::string_view cause,
                      std::string_view reference, Clock::time_point time) override {
        // Bound by reference so that the new balance, set at the end, lands in the cache entry and
        // not in a copy.
        auto& wallet = Touch(accountId);
        if (!wallet) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        // With a balance of 100, a change of -30 gives 70 and is written, while -130 gives -30 and
        // is refused. The checks come before anything is queued, so a refused move leaves no write
        // behind. A balance of exactly 0 or exactly MAX_BALANCE is allowed.
        const std::int64_t after = wallet->balance + change;
        if (after < 0)
            throw WalletRefusal{{BackendErrorCode::NotEnoughCoins,
                                 "Not enough coins: the balance would go below 0"}};
        if (after > MAX_BALANCE)
            throw WalletRefusal{{BackendErrorCode::InvalidRequest,
                                 "The balance would pass the highest balance an account holds"}};
        // Balance and ledger row go in one statement, so neither can be stored without the other.
        // The new balance is sent as an absolute number, not as a difference; that is correct only
        // because the wallet row has been locked since the balance was read.
        _db.Queue(
            "WITH moved AS (UPDATE wallets SET balance = $3 WHERE account_seq = $1) "
            "INSERT INTO ledger (account_seq, change, balance_after, cause, reference, "
            "time_ms) VALUES ($1, $2, $3, $4, $5, $6)",
            {wallet->seq, change, after, cause, reference, ToMs(time)});
        // Touch does not read the row again in this transaction, so a second Move would start from
        // the old balance if the cache were not updated here.
        wallet->balance = after;
        return after;
    }

    std::optional<std::string> Get(const std::string& accountId, std::string_view kind,
                                   std::string_view key) override {
        // The lock is taken before the text is read, so a transaction that is changing this
        // account's texts under the same lock has to finish first. Without it, two transactions
        // could both find a request id missing and both act on it.
        const auto& wallet = Touch(accountId);
        if (!wallet) return std::nullopt;
        auto rows = _db.Run(
            "SELECT value FROM wallet_texts WHERE account_seq = $1 AND kind = $2 AND key = $3",
            {wallet->seq, kind, key});
        if (rows.Empty()) return std::nullopt;
        return rows.Text(0, 0);
    }

    void Put(const std::string& accountId, std::string_view kind, std::string_view key,
             std::string_view value) override {
        // A second Put for the same account, kind and key replaces the value. Unlike Get, which
        // answers nullopt, KnownSeq throws NotFound for an unknown account, since there is no row
        // the text could belong to.
        _db.Queue(
            "INSERT INTO wallet_texts (account_seq, kind, key, value) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (account_seq, kind, key) DO UPDATE SET value = excluded.value",
            {KnownSeq(accountId), kind, key, value});
    }

    // RETURNING gives a row only when the insert took place, so true means the token is new. A
    // token already recorded gives false, even when it was recorded for the same account. The
    // insert is run at once and not queued, because the caller needs the answer before it pays.
    bool RecordPurchaseToken(const std::string& accountId, std::string_view token,
                             std::int32_t productId) override {
        // A token another transaction is recording waits for its end: paid once either way.
        return !_db.Run("INSERT INTO purchase_tokens (token, account_seq, product_id) "
                        "VALUES ($1, $2, $3) ON CONFLICT (token) DO NOTHING RETURNING 1",
                        {token, KnownSeq(accountId), productId})
                    .Empty();
    }

    std::optional<StakeHold> FindHold(const std::string& matchId) override {
        // The usual case: the hold exists, its row is now locked, and its state cannot change
        // until this transaction ends.
        if (auto hold = ReadHold(_db, matchId, true)) return hold;
        // No hold yet: whoever takes the id's lock first makes it, and the next one waits and
        // then finds it (the second read is a new statement, so it sees that commit).
        _db.Run("SELECT pg_advisory_xact_lock($1::integer, hashtext($2))",
                {NEW_HOLD_LOCKS, matchId});
        // Still nullopt when this transaction is the first, and the advisory lock is then kept to
        // its end, which covers the PutHold that follows. Two different match ids can share a
        // hash; they then wait for each other, but each still reads only its own row.
        return ReadHold(_db, matchId, true);
    }

    void PutHold(const StakeHold& hold) override {
        // KnownSeq locks each account's wallet as well as finding its seq, and an unknown account
        // ends the call before the hold is queued.
        const std::int64_t a = KnownSeq(hold.AccountA);
        std::optional<std::int64_t> b, winner;
        if (!hold.AccountB.empty()) b = KnownSeq(hold.AccountB);
        if (!hold.Winner.empty()) winner = KnownSeq(hold.Winner);
        // The first call inserts the whole hold. Later calls for the same match id change only
        // state, winner and reason: the accounts, rule, stake and opening time stay as first
        // written, even if the hold passed in differs.
        _db.Queue(
            "INSERT INTO stake_holds (match_id, account_a, account_b, rule_id, stake, state, "
            "winner, reason, opened_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
            "ON CONFLICT (match_id) DO UPDATE SET state = excluded.state, "
            "winner = excluded.winner, reason = excluded.reason",
            {hold.MatchId, a, b ? PostgresValue(*b) : PostgresValue::Null(), hold.RuleId,
             hold.Stake, std::int64_t(static_cast<int>(hold.State)),
             winner ? PostgresValue(*winner) : PostgresValue::Null(), hold.Reason,
             ToMs(hold.OpenedAt)});
    }

    std::vector<StakeHold> OpenMatchHolds() override {
        // Locked, in one order on every node; a hold settled while this waited drops out.
        auto rows = _db.Run(
            "SELECT match_id FROM stake_holds WHERE state = 0 AND account_b IS NOT NULL "
            "ORDER BY opened_ms, match_id FOR UPDATE");
        // The rows were locked by the statement above, so the plain ReadHold is enough. It costs
        // one more query per hold. Matches against the computer have no account_b and are not in
        // the list.
        std::vector<StakeHold> holds;
        for (int i = 0; i < rows.Rows(); ++i)
            if (auto hold = ReadHold(_db, rows.Text(i, 0))) holds.push_back(std::move(*hold));
        return holds;
    }

    void AddStatistic(const std::string& accountId, std::string_view name,
                      std::int32_t delta) override {
        // The wallet lock makes other wallet transactions on this account wait before they change
        // the same statistic. An unknown account is skipped silently, where Move and Put would
        // throw.
        const auto& wallet = Touch(accountId);
        if (!wallet) return;
        // Without a row the delta becomes the value, as if counted from 0; with one it is added,
        // so 10 and -3 give 7. The sum is made in 64 bits and then clamped: 2147483640 plus 20 is
        // stored as 2147483647. Setting written turns a ranked starting zero into a statistic that
        // account reads return.
        _db.Queue(
            "INSERT INTO statistics (account_seq, name, value, written) "
            "VALUES ($1, $2, $3, true) ON CONFLICT (account_seq, name) DO UPDATE SET "
            "value = GREATEST(-2147483648, LEAST(2147483647, statistics.value + $3)), "
            "written = true",
            {wallet->seq, name, std::int64_t(delta)});
    }

private:
    // What is remembered of a locked wallet row. The balance is the current one within this
    // transaction, including moves that are queued but not yet committed.
    struct Wallet {
        std::int64_t seq;
        std::int64_t balance;
    };

    // Where hold ids without a hold are locked: two 32-bit keys, apart from the 64-bit ones.
    static constexpr int NEW_HOLD_LOCKS = 0x686f6c64;

    // The account's wallet, locked; nullopt for an unknown account.
    std::optional<Wallet>& Touch(const std::string& accountId) {
        // A known entry may also be nullopt: an unknown account is remembered as such and not
        // looked up again. The reference returned stays valid when later calls add accounts,
        // because an unordered_map does not move its elements when it grows; a flat container
        // would break callers that hold it.
        auto known = _wallets.find(accountId);
        if (known != _wallets.end()) return known->second;
        auto& wallet = _wallets[accountId];
        // Run a second time below, after the missing row has been added, so it fills the same
        // entry in either case.
        auto read = [&] {
            auto rows = _db.Run(LOCK_WALLET, {accountId});
            if (!rows.Empty()) wallet = Wallet{rows.Integer(0, 0), rows.Integer(0, 1)};
        };
        read();
        if (!wallet) {
            // An account without a wallet row gets one (at 0), so there is a row to lock.
            if (auto seq = SeqOf(_db, accountId)) {
                // Another transaction may add the same row at this moment. ON CONFLICT lets this
                // one go on without an error, and the read that follows locks whichever row is
                // there and takes its balance, which need not be 0.
                _db.Run(
                    "INSERT INTO wallets (account_seq, balance) VALUES ($1, 0) "
                    "ON CONFLICT (account_seq) DO NOTHING",
                    {*seq});
                read();
            }
        }
        return wallet;
    }

    // For writes that need a row to point to. The exception leaves the caller's work, and
    // InTransaction then rolls back what was done before it.
    std::int64_t KnownSeq(const std::string& accountId) {
        const auto& wallet = Touch(accountId);
        if (!wallet) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        return wallet->seq;
    }

    PostgresConnection& _db;
    // Lives as long as one try of the transaction. Its balances hold only under the row locks of
    // that try, so it must not be carried into another.
    std::unordered_map<std::string, std::optional<Wallet>> _wallets;
};

// A few milliseconds, more with each try, drawn so two sides do not come back together.
std::chrono::microseconds RetryPause(int attempt) {
    // Each thread has its own generator with its own seed, so no lock is needed and threads that
    // fail together draw different pauses. A draw of 4000 microseconds on the third attempt gives
    // 12 ms; the first pause lies between 2 and 10 ms, the fourth between 8 and 40 ms.
    thread_local std::minstd_rand draw(std::random_device{}());
    return std::chrono::microseconds(std::uniform_int_distribution<int>(2000, 10000)(draw) *
                                     attempt);
}

// The SQLSTATE codes for a serialization failure and a detected deadlock. In both cases PostgreSQL
// has aborted the transaction because of others running beside it, so the same work can succeed
// when run again.
bool Retryable(const PostgresError& error) {
    return error.SqlState == "40001" || error.SqlState == "40P01";
}

}  // namespace

// A pool size of 0 is raised to 1, since Borrow would otherwise have no slot to hand out and wait
// forever. The first connection is made and migrated here, so a database that cannot be reached or
// has a newer schema stops construction with an exception.
PostgresAccountStore::PostgresAccountStore(const std::string& uri, std::size_t poolSize)
    : _uri(uri), _poolSize(poolSize == 0 ? 1 : poolSize) {
    auto first = std::make_unique<PostgresConnection>(_uri);
    Migrate(*first);
    // The count covers idle and borrowed connections alike. No lock is needed yet, as no other
    // thread can have the store before the constructor ends.
    _open = 1;
    _idle.push_back(std::move(first));
}

PostgresAccountStore::~PostgresAccountStore() = default;

void PostgresAccountStore::Migrate(PostgresConnection& db) {
    // All steps share one transaction. PostgreSQL can roll back table changes too, so a failing
    // migration leaves the schema and its version as they were before.
    db.Execute("BEGIN");
    try {
        // Nodes that start together queue up here. The lock lasts until the transaction ends, so
        // the next node reads the version the first one committed and finds nothing left to do. It
        // has to come before the table is created and the version read.
        db.Run("SELECT pg_advisory_xact_lock($1)", {MIGRATION_LOCK});
        db.Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        auto rows = db.Run("SELECT version FROM schema_version");
        int version = rows.Empty() ? 0 : static_cast<int>(rows.Integer(0, 0));
        // A database already moved on by a newer server is refused, as the queries here may not
        // fit its tables.
        if (version > SCHEMA_VERSION)
            throw PostgresError("the database has schema version " + std::to_string(version) +
                                ", newer than this server's " + std::to_string(SCHEMA_VERSION));
        // The row must exist before the loop, because the UPDATE there would match nothing in an
        // empty table and the version would be lost.
        if (rows.Empty()) db.Execute("INSERT INTO schema_version VALUES (0)");
        // From version 1 this runs MIGRATIONS[1] and stores 2, then runs MIGRATIONS[2] and stores
        // 3. At the current version the loop does not run at all.
        for (; version < SCHEMA_VERSION; ++version) {
            db.Execute(MIGRATIONS[version]);
            db.Run("UPDATE schema_version SET version = $1", {version + 1});
        }
        db.Execute("COMMIT");
    } catch (...) {
        // On a broken connection ROLLBACK would throw as well and hide the error that matters; the
        // server undoes an unfinished transaction by itself when its connection ends.
        if (db.Healthy()) db.Execute("ROLLBACK");
        throw;
    }
}

std::unique_ptr<PostgresConnection> PostgresAccountStore::Borrow() {
    {
        std::unique_lock lock(_poolLock);
        // Waits without a time limit until a connection is idle or there is room for another. With
        // a pool of 2 and both lent out, a third caller sleeps here until GiveBack or a failed
        // connect wakes it.
        _poolFree.wait(lock, [this] { return !_idle.empty() || _open < _poolSize; });
        if (!_idle.empty()) {
            auto connection = std::move(_idle.back());
            _idle.pop_back();
            // When the connection is broken, _open is left alone: its slot passes to the
            // replacement made below.
            if (connection->Healthy()) return connection;
            // A connection the server dropped is replaced below.
        } else {
            // The slot is claimed under the lock, but connecting happens outside it. Other threads
            // can return and take connections meanwhile, and still cannot push the pool past its
            // size.
            ++_open;
        }
    }
    try {
        return std::make_unique<PostgresConnection>(_uri);
    } catch (const PostgresError& error) {
        {
            std::lock_guard lock(_poolLock);
            // The claimed slot is given up again and one waiter is woken to use it; otherwise each
            // failed connect would shrink the pool for good.
            --_open;
        }
        _poolFree.notify_one();
        throw StoreUnavailable(error.what());
    }
}

void PostgresAccountStore::GiveBack(std::unique_ptr<PostgresConnection> connection) {
    {
        std::lock_guard lock(_poolLock);
        // A null or broken connection is not kept; its slot is freed instead, and the next
        // borrower opens a new one. Either way one caller can go on, so one waiter is woken.
        if (connection && connection->Healthy())
            _idle.push_back(std::move(connection));
        else
            --_open;
    }
    _poolFree.notify_one();
}

// Runs the work between Begin and Commit and returns its result only once the commit has
// succeeded. The work may be run several times, so it must start from nothing on each run and must
// not leave effects outside the database that a second run would repeat.
template <class Work>
auto PostgresAccountStore::InTransaction(Work work) {
    for (int attempt = 1;; ++attempt) {
        // Borrowed anew for each try and given back before the pause, so a sleeping retry does not
        // keep a connection from others.
        auto connection = Borrow();
        try {
            // BEGIN goes with the first statement, and the writes still queued at the end go
            // with COMMIT: two round trips fewer than on their own.
            connection->Begin();
            // Work that returns nothing needs its own branch, because a void result cannot be held
            // in a variable across the commit.
            if constexpr (std::is_void_v<decltype(work(*connection))>) {
                work(*connection);
                connection->Commit();
                GiveBack(std::move(connection));
                return;
            } else {
                auto result = work(*connection);
                connection->Commit();
                GiveBack(std::move(connection));
                return result;
            }
        } catch (const PostgresError& error) {
            // Noted before Rollback, so that it tells how the work itself ended and not how the
            // clean-up went.
            const bool lost = !connection->Healthy();
            try {
                // A failing rollback is swallowed so that the first error is the one reported.
                // GiveBack then decides by Healthy whether the connection is kept.
                connection->Rollback();
            } catch (...) {
            }
            GiveBack(std::move(connection));
            // A lost connection is not retried: if it broke during Commit, the server may have
            // committed already, and a second run could apply the work twice.
            if (lost) throw StoreUnavailable(error.what());
            if (!Retryable(error) || attempt == MAX_ATTEMPTS) throw;
            // Straight back in, this side tends to retake its first lock before the other
            // side wakes up to take it, and the same deadlock comes round again.
            std::this_thread::sleep_for(RetryPause(attempt));
        } catch (...) {
            // An exception other than a PostgresError, thrown by the work to stop it, is no reason
            // to retry: what was done is undone and the exception goes on to the caller unchanged.
            try {
                connection->Rollback();
            } catch (...) {
            }
            GiveBack(std::move(connection));
            throw;
        }
    }
}

// For work made of one statement. There is no BEGIN, so PostgreSQL commits the statement by
// itself; two writes in one such call could be stored one without the other. Errors are not
// retried here, and a lost connection is reported as StoreUnavailable.
template <class Work>
auto PostgresAccountStore::InStatement(Work work) {
    auto connection = Borrow();
    // Its destructor returns the connection on a normal return and on an exception alike. It is
    // declared outside the try block, so the handler below can still ask the connection whether it
    // is healthy before it goes back.
    struct GiveBackAfter {
        PostgresAccountStore* store;
        std::unique_ptr<PostgresConnection>& connection;
        ~GiveBackAfter() { store->GiveBack(std::move(connection)); }
    } giveBack{this, connection};
    try {
        return work(*connection);
    } catch (const PostgresError& error) {
        if (!connection->Healthy()) throw StoreUnavailable(error.what());
        throw;
    }
}

// Finds or makes the account of a device and opens a session for it in one call. nullopt means
// that the device is unknown and create was false. The id, coins and ranked statistics in fresh
// are used only for a new account; an existing one keeps its id and has only its last login time
// changed.
std::optional<DeviceLoginOutcome> PostgresAccountStore::LoginDevice(const NewAccount& fresh,
                                                                    bool create,
                                                                    const NewSession& session,
                                                                    Clock::time_point now) {
    // Sent as a JSON array, from which the database function makes one row with value 0 and
    // written = false per name.
    const std::string ranked = nlohmann::json(fresh.RankedStatistics).dump();
    return InStatement([&](PostgresConnection& db) -> std::optional<DeviceLoginOutcome> {
        // With create set, the function tries the insert first. PostgreSQL uses up a seq number
        // even when the device turns out to exist, so seq has gaps; only its order carries
        // meaning.
        auto rows = db.Run(
            "SELECT account_id, created FROM draughts_login_device($1, $2, $3, $4, $5, $6, $7, "
            "$8, $9)",
            {fresh.Id, fresh.DeviceId, ToMs(now), create ? "true" : "false", ranked,
             fresh.StartingCoins, LedgerCause::Welcome, session.TicketHash,
             ToMs(session.ExpiresAt)});
        if (rows.Empty()) return std::nullopt;
        // PostgreSQL writes a boolean as the text t or f, hence the comparison with "t" here and
        // in MergeUserData.
        return DeviceLoginOutcome{rows.Text(0, 0), rows.Text(0, 1) == "t"};
    });
}

// An expired session is returned like any other until RemoveExpiredSessions deletes it, so the
// caller has to compare the expiry time itself.
std::optional<SessionRecord> PostgresAccountStore::FindSession(const std::string& ticketHash) {
    return InStatement([&](PostgresConnection& db) -> std::optional<SessionRecord> {
        auto rows = db.Run(
            "SELECT a.id, s.expires_ms FROM sessions s JOIN accounts a ON a.seq = s.account_seq "
            "WHERE s.ticket_hash = $1",
            {ticketHash});
        if (rows.Empty()) return std::nullopt;
        return SessionRecord{rows.Text(0, 0), FromMs(rows.Integer(0, 1))};
    });
}

void PostgresAccountStore::RemoveAllSessions() {
    InStatement([](PostgresConnection& db) { db.Run("DELETE FROM sessions"); });
}

// Deletes the session and, through the account seq it returns, that account's realtime token, both
// in one statement. There is one token per account, so it goes even when the account has other
// sessions. An unknown ticket hash yields no seq and nothing is deleted.
void PostgresAccountStore::RemoveSession(const std::string& ticketHash) {
    InStatement([&](PostgresConnection& db) {
        db.Run("WITH gone AS (DELETE FROM sessions WHERE ticket_hash = $1 RETURNING account_seq) "
               "DELETE FROM realtime_tokens WHERE account_seq IN (SELECT account_seq FROM gone)",
               {ticketHash});
    });
}

// A row whose expiry equals now is already expired: with now at 5000, an expires_ms of 5000 goes
// and 5001 stays. The first DELETE runs although nothing reads its result, because PostgreSQL
// carries out a data-changing WITH part in any case. Tokens are judged by their own expiry, not by
// that of a session.
void PostgresAccountStore::RemoveExpiredSessions(Clock::time_point now) {
    InStatement([&](PostgresConnection& db) {
        db.Run("WITH gone AS (DELETE FROM sessions WHERE expires_ms <= $1) "
               "DELETE FROM realtime_tokens WHERE expires_ms <= $1",
               {ToMs(now)});
    });
}

// An account has at most one token, so a new one replaces the old, which stops matching at once.
// For an unknown account the SELECT gives no row, and the call ends without a write or an error.
void PostgresAccountStore::PutRealtimeToken(const std::string& accountId,
                                            const RealtimeTokenRecord& token) {
    InStatement([&](PostgresConnection& db) {
        db.Run(
            "INSERT INTO realtime_tokens (account_seq, token_hash, expires_ms) "
            "SELECT seq, $2, $3 FROM accounts WHERE id = $1 ON CONFLICT (account_seq) DO UPDATE "
            "SET token_hash = excluded.token_hash, expires_ms = excluded.expires_ms",
            {accountId, token.TokenHash, ToMs(token.ExpiresAt)});
    });
}

// As with FindSession, the expiry time is handed back unchecked; nullopt means only that no token
// is stored.
std::optional<RealtimeTokenRecord> PostgresAccountStore::FindRealtimeToken(
    const std::string& accountId) {
    return InStatement([&](PostgresConnection& db) -> std::optional<RealtimeTokenRecord> {
        auto rows = db.Run(
            "SELECT t.token_hash, t.expires_ms FROM realtime_tokens t "
            "JOIN accounts a ON a.seq = t.account_seq WHERE a.id = $1",
            {accountId});
        if (rows.Empty()) return std::nullopt;
        return RealtimeTokenRecord{rows.Text(0, 0), FromMs(rows.Integer(0, 1))};
    });
}

std::optional<StoredAccount> PostgresAccountStore::FindAccount(const std::string& accountId) {
    // The flag picks the column the key is compared with: false for the account id, true for the
    // device id. Both are unique, so at most one account can match.
    return InStatement([&](PostgresConnection& db) { return ReadAccount(db, false, accountId); });
}

std::optional<StoredAccount> PostgresAccountStore::FindAccountByDevice(
    const std::string& deviceId) {
    return InStatement([&](PostgresConnection& db) { return ReadAccount(db, true, deviceId); });
}

std::size_t PostgresAccountStore::AccountCount() {
    return InStatement([](PostgresConnection& db) {
        // COUNT gives one row even for an empty table, so the result is read without an Empty
        // check.
        return static_cast<std::size_t>(db.Run("SELECT COUNT(*) FROM accounts").Integer(0, 0));
    });
}

bool PostgresAccountStore::MergeUserData(const std::string& accountId, const UserDataMap& data,
                                         std::size_t maxKeys) {
    // The pairs travel as one JSON parameter, so a merge is one call whatever its size.
    const std::string pairs = nlohmann::json(data).dump();
    // The cap counts the keys there would be after the merge. With A, B and C stored, merging C
    // and D keeps two untouched keys and brings two, which makes 4: allowed with maxKeys 4,
    // refused with 3. A refused merge changes none of the values, and the false does not tell it
    // apart from an unknown account.
    return InStatement([&](PostgresConnection& db) {
        return db.Run("SELECT draughts_merge_user_data($1, $2, $3)",
                      {accountId, pairs, static_cast<std::int64_t>(maxKeys)})
                   .Text(0, 0) == "t";
    });
}

void PostgresAccountStore::SetStatistics(const std::string& accountId,
                                         const std::vector<StatisticUpdate>& updates) {
    // Applied in order: a name given twice keeps its last value.
    nlohmann::json values = nlohmann::json::object();
    for (const auto& update : updates) values[update.Name] = update.Value;
    InStatement([&](PostgresConnection& db) {
        // Collapsing repeated names into one JSON key is also what makes this statement possible:
        // PostgreSQL refuses an ON CONFLICT DO UPDATE that meets the same row twice. The account
        // row is locked first, so two calls for one account take turns and cannot lock its
        // statistics in opposite orders. For an unknown account, owner is empty and nothing is
        // written.
        db.Run(
            "WITH owner AS (SELECT seq FROM accounts WHERE id = $1 FOR UPDATE) "
            "INSERT INTO statistics (account_seq, name, value, written) "
            "SELECT owner.seq, v.key, v.value::BIGINT, true FROM owner, jsonb_each_text($2) v "
            "ON CONFLICT (account_seq, name) DO UPDATE SET value = excluded.value, written = true",
            {accountId, values.dump()});
    });
}

void PostgresAccountStore::SetDisplayName(const std::string& accountId, const std::string& name) {
    InStatement([&](PostgresConnection& db) {
        // An unknown account matches no row, which is not an error; the caller is not told.
        // SetAvatarUrl behaves the same way.
        db.Run("UPDATE accounts SET display_name = $2 WHERE id = $1", {accountId, name});
    });
}

void PostgresAccountStore::SetAvatarUrl(const std::string& accountId, const std::string& url) {
    InStatement([&](PostgresConnection& db) {
        db.Run("UPDATE accounts SET avatar_url = $2 WHERE id = $1", {accountId, url});
    });
}

std::vector<LeaderboardEntry> PostgresAccountStore::LeaderboardSlice(const std::string& statistic,
                                                                     std::int64_t start,
                                                                     std::size_t count) {
    // The page and each entry's written statistics in one statement: one snapshot.
    return InStatement([&](PostgresConnection& db) {
        // The page is cut in the inner query, so profiles and statistics are gathered only for the
        // entries shown. The order is stated again outside because a join does not promise to keep
        // it. Equal values are ranked by account_seq, the older account first. Starting zeros that
        // are not yet written take part in the ranking but are missing from the statistics listed
        // with an entry.
        auto page = db.Run(
            "WITH page AS (SELECT value, account_seq FROM statistics WHERE name = $1 "
            "ORDER BY value DESC, account_seq LIMIT $2 OFFSET $3) "
            "SELECT p.value, a.id, a.display_name, a.avatar_url, "
            "(SELECT COALESCE(jsonb_object_agg(st.name, st.value), '{}') FROM statistics st "
            "WHERE st.account_seq = p.account_seq AND st.written)::text "
            "FROM page p JOIN accounts a ON a.seq = p.account_seq "
            "ORDER BY p.value DESC, p.account_seq",
            {statistic, std::int64_t(count), start});
        std::vector<LeaderboardEntry> entries;
        for (int i = 0; i < page.Rows(); ++i) {
            LeaderboardEntry entry;
            // Positions count from 0: the first row of a slice that starts at 20 has position 20.
            // LeaderboardPosition counts the same way, so its result can be used as a start.
            entry.Position = static_cast<std::int32_t>(start + i);
            entry.Value = static_cast<std::int32_t>(page.Integer(i, 0));
            entry.Profile = {page.Text(i, 1), page.Text(i, 2), page.Text(i, 3)};
            const auto statistics = nlohmann::json::parse(page.Text(i, 4));
            for (const auto& [name, value] : statistics.items())
                entry.Statistics[name] = value.get<std::int32_t>();
            entries.push_back(std::move(entry));
        }
        return entries;
    });
}

std::optional<std::int64_t> PostgresAccountStore::LeaderboardPosition(
    const std::string& statistic, const std::string& accountId) {
    // With 50 for seq 1, and 40 for both seq 2 and seq 5, the account with seq 5 has one value
    // above it and one older equal, which gives position 2. The tie rule must stay the same as the
    // ORDER BY in LeaderboardSlice, or the two would disagree. An account without this statistic
    // gets nullopt, not the last place.
    return InStatement([&](PostgresConnection& db) -> std::optional<std::int64_t> {
        // Everyone with more, and the older ones level: two range counts on the rank index.
        auto rows = db.Run(
            "SELECT (SELECT COUNT(*) FROM statistics WHERE name = $2 AND value > own.value) + "
            "(SELECT COUNT(*) FROM statistics WHERE name = $2 AND value = own.value "
            "AND account_seq < own.account_seq) FROM statistics own "
            "JOIN accounts a ON a.seq = own.account_seq WHERE a.id = $1 AND own.name = $2",
            {accountId, statistic});
        if (rows.Empty()) return std::nullopt;
        return rows.Integer(0, 0);
    });
}

bool PostgresAccountStore::MakeFriends(const std::string& accountId, const std::string& otherId) {
    // The pair is joined with itself, so accounts 3 and 8 give the rows (3, 8) and (8, 3), and
    // friendship is stored in both directions by one statement. Rows that already exist are
    // skipped, so befriending twice still returns true.
    return InStatement([&](PostgresConnection& db) {
        // Both rows locked in seq order, so two friendships made at once cannot deadlock.
        auto rows = db.Run(
            "WITH pair AS (SELECT seq FROM accounts WHERE id = $1 OR id = $2 ORDER BY seq "
            "FOR UPDATE), made AS (INSERT INTO friends (account_seq, friend_seq) "
            "SELECT one.seq, other.seq FROM pair one, pair other WHERE one.seq <> other.seq "
            "ON CONFLICT DO NOTHING) SELECT COUNT(*) FROM pair",
            {accountId, otherId});
        // Both accounts must have been found. An unknown id, or the same id given twice, leaves a
        // single row in pair: the join then yields nothing to insert, and the answer is false.
        return rows.Integer(0, 0) == 2;
    });
}

void PostgresAccountStore::Transact(const std::function<void(WalletTransaction&)>& work) {
    // A deadlock the lock order missed, PostgreSQL breaks by failing one side, which
    // InTransaction runs again from the start: the undone try changed nothing.
    InTransaction([&](PostgresConnection& db) {
        // Made inside the lambda so that each try starts with an empty wallet cache. Balances from
        // a try that was rolled back came from locks that are gone.
        PostgresWalletTransaction transaction(db);
        work(transaction);
    });
}

std::optional<std::int64_t> PostgresAccountStore::Balance(const std::string& accountId) {
    // A plain read without a lock, so a wallet transaction may change the balance right after;
    // decisions about spending belong in Transact. An account without a wallet row reads as 0
    // through the LEFT JOIN, and only an unknown account gives nullopt.
    return InStatement([&](PostgresConnection& db) -> std::optional<std::int64_t> {
        auto rows = db.Run(
            "SELECT COALESCE(w.balance, 0) FROM accounts a LEFT JOIN wallets w "
            "ON w.account_seq = a.seq WHERE a.id = $1",
            {accountId});
        if (rows.Empty()) return std::nullopt;
        return rows.Integer(0, 0);
    });
}

std::vector<LedgerEntry> PostgresAccountStore::Ledger(const std::string& accountId,
                                                      std::size_t count) {
    // Newest entries first, by ledger id and not by time, so entries written in the same
    // millisecond still have a fixed order. An unknown account and one without entries both give
    // an empty list.
    return InStatement([&](PostgresConnection& db) {
        auto rows = db.Run(
            "SELECT l.id, l.change, l.balance_after, l.cause, l.reference, l.time_ms "
            "FROM ledger l JOIN accounts a ON a.seq = l.account_seq WHERE a.id = $1 "
            "ORDER BY l.id DESC LIMIT $2",
            {accountId, std::int64_t(count)});
        std::vector<LedgerEntry> entries;
        for (int i = 0; i < rows.Rows(); ++i)
            entries.push_back({rows.Integer(i, 0), rows.Integer(i, 1), rows.Integer(i, 2),
                               rows.Text(i, 3), rows.Text(i, 4), FromMs(rows.Integer(i, 5))});
        return entries;
    });
}

// Reads the hold without locking it, unlike the FindHold of a wallet transaction, so the state
// returned may be out of date by the time the caller uses it.
std::optional<StakeHold> PostgresAccountStore::FindHold(const std::string& matchId) {
    return InStatement([&](PostgresConnection& db) { return ReadHold(db, matchId); });
}

}  // namespace Server
