#pragma once
// Where the account service keeps its data. Each operation is one atomic step: it is either
// wholly stored when it returns or not at all, so a write that returns has been committed.
// Implementations: MemoryAccountStore (tests, the game's in-process backend) and the server's
// SQLite store; the same contract tests run against both.
//
// Leaderboard order, which every store must keep: higher value first, then the older account
// (the one created first). An account appears on a statistic's leaderboard once it holds the
// statistic; the service gives every new account a zero in each ranked statistic, so that a
// player who has not written one still has a place.
//
// Thread-safe: the server calls one store from several threads at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "account_rules/account_records.h"
#include "account_rules/wallet_store.h"

namespace AccountRules {

using Clock = std::chrono::system_clock;

// Thrown by a store whose database cannot be reached at the moment (a database server down or
// restarting): nothing was changed, and the same call may succeed later.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the service holds for one account.
struct StoredAccount {
    std::string Id;
    std::string DeviceId;
    std::string DisplayName;
    std::string AvatarUrl;
    UserDataMap UserData;
    StatisticsMap Statistics;  // the statistics the account wrote (not the ranked zeros)
    std::vector<std::string> FriendIds;
    Clock::time_point LastLogin;
    std::int64_t Coins = 0;  // the wallet's balance
};

struct NewAccount {
    std::string Id;
    std::string DeviceId;
    std::vector<std::string> RankedStatistics;  // each starts at 0 on its leaderboard
    std::int64_t StartingCoins = 0;  // the first balance, with a LedgerCause::Welcome row
};

struct NewSession {
    std::string TicketHash;
    Clock::time_point ExpiresAt;
};

struct DeviceLoginOutcome {
    std::string AccountId;
    bool NewlyCreated = false;
};

struct SessionRecord {
    std::string AccountId;
    Clock::time_point ExpiresAt;
};

struct RealtimeTokenRecord {
    std::string TokenHash;
    Clock::time_point ExpiresAt;
};

class AccountStore {
public:
    virtual ~AccountStore() = default;

    // Finds the account of `fresh.DeviceId`, or creates `fresh` when `create` is true; then
    // sets its last login to `now` and opens the session. None: an unknown device and
    // `create` false (then nothing is stored).
    virtual std::optional<DeviceLoginOutcome> LoginDevice(const NewAccount& fresh, bool create,
                                                          const NewSession& session,
                                                          Clock::time_point now) = 0;
    virtual std::optional<SessionRecord> FindSession(const std::string& ticketHash) = 0;
    // Ends every session (as a test control) or those expired by `now`.
    virtual void RemoveAllSessions() = 0;
    // A log-out: ends this session and the realtime token of its account, in one step.
    virtual void RemoveSession(const std::string& ticketHash) = 0;
    virtual void RemoveExpiredSessions(Clock::time_point now) = 0;

    // One token per account: a new one replaces the old.
    virtual void PutRealtimeToken(const std::string& accountId,
                                  const RealtimeTokenRecord& token) = 0;
    virtual std::optional<RealtimeTokenRecord> FindRealtimeToken(const std::string& accountId) = 0;

    virtual std::optional<StoredAccount> FindAccount(const std::string& accountId) = 0;
    virtual std::optional<StoredAccount> FindAccountByDevice(const std::string& deviceId) = 0;
    virtual std::size_t AccountCount() = 0;

    // Sets the given keys and keeps the others. False, and nothing changed, when the account
    // would then hold more than `maxKeys` keys.
    virtual bool MergeUserData(const std::string& accountId, const UserDataMap& data,
                               std::size_t maxKeys) = 0;
    // Applied in the order given.
    virtual void SetStatistics(const std::string& accountId,
                               const std::vector<StatisticUpdate>& updates) = 0;
    virtual void SetDisplayName(const std::string& accountId, const std::string& name) = 0;
    virtual void SetAvatarUrl(const std::string& accountId, const std::string& url) = 0;

    // Entries `start` to `start + count - 1` of the statistic's leaderboard (fewer at its end),
    // each with the account's profile and written statistics.
    virtual std::vector<LeaderboardEntry> LeaderboardSlice(const std::string& statistic,
                                                           std::int64_t start,
                                                           std::size_t count) = 0;
    // The account's position on the statistic's leaderboard; none when it is not on it.
    virtual std::optional<std::int64_t> LeaderboardPosition(const std::string& statistic,
                                                            const std::string& accountId) = 0;

    // Both accounts list each other; false when either is unknown or they are the same.
    virtual bool MakeFriends(const std::string& accountId, const std::string& otherId) = 0;

    // The wallet (wallet_store.h): runs the work as one transaction, as if after every other
    // (isolated from every transaction that touches the same accounts or match). A store may
    // run the work again after undoing a try it had to give up (a deadlock), so the work sets
    // what it hands out rather than adding to it.
    virtual void Transact(const std::function<void(WalletTransaction&)>& work) = 0;
    // None for an unknown account.
    virtual std::optional<std::int64_t> Balance(const std::string& accountId) = 0;
    // The account's last `count` ledger rows, newest first.
    virtual std::vector<LedgerEntry> Ledger(const std::string& accountId, std::size_t count) = 0;
    virtual std::optional<StakeHold> FindHold(const std::string& matchId) = 0;
};

}  // namespace AccountRules
