#pragma once
// The account store kept in memory, for tests and the game's in-process backend: the data
// lives as long as the object. Thread-safe behind one lock.
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "account_rules/account_store.h"

namespace AccountRules {

class MemoryAccountStore : public AccountStore {
public:
    std::optional<DeviceLoginOutcome> LoginDevice(const NewAccount& fresh, bool create,
                                                  const NewSession& session,
                                                  Clock::time_point now) override;
    std::optional<SessionRecord> FindSession(const std::string& ticketHash) override;
    void RemoveAllSessions() override;
    void RemoveSession(const std::string& ticketHash) override;
    void RemoveExpiredSessions(Clock::time_point now) override;
    void PutRealtimeToken(const std::string& accountId, const RealtimeTokenRecord& token) override;
    std::optional<RealtimeTokenRecord> FindRealtimeToken(const std::string& accountId) override;
    std::optional<StoredAccount> FindAccount(const std::string& accountId) override;
    std::optional<StoredAccount> FindAccountByDevice(const std::string& deviceId) override;
    std::size_t AccountCount() override;
    bool MergeUserData(const std::string& accountId, const UserDataMap& data,
                       std::size_t maxKeys) override;
    void SetStatistics(const std::string& accountId,
                       const std::vector<StatisticUpdate>& updates) override;
    void SetDisplayName(const std::string& accountId, const std::string& name) override;
    void SetAvatarUrl(const std::string& accountId, const std::string& url) override;
    std::vector<LeaderboardEntry> LeaderboardSlice(const std::string& statistic,
                                                   std::int64_t start,
                                                   std::size_t count) override;
    std::optional<std::int64_t> LeaderboardPosition(const std::string& statistic,
                                                    const std::string& accountId) override;
    bool MakeFriends(const std::string& accountId, const std::string& otherId) override;
    void Transact(const std::function<void(WalletTransaction&)>& work) override;
    std::optional<std::int64_t> Balance(const std::string& accountId) override;
    std::vector<LedgerEntry> Ledger(const std::string& accountId, std::size_t count) override;
    std::optional<StakeHold> FindHold(const std::string& matchId) override;

private:
    class Transaction;
    struct Account {
        StoredAccount Stored;  // Stored.Coins is the balance
        std::map<std::string, std::int32_t> Ranked;  // every statistic on a leaderboard
        std::vector<LedgerEntry> Ledger;             // oldest first
        std::map<std::pair<std::string, std::string>, std::string> Texts;  // (kind, key)
    };
    // (-value, creation index): the leaderboard order as the set's own order.
    using Board = std::set<std::pair<std::int64_t, std::size_t>>;

    Account* Find(const std::string& accountId);
    void SetRanked(std::size_t index, const std::string& statistic, std::int32_t value);

    std::mutex _lock;
    std::vector<Account> _accounts;  // in creation order
    std::unordered_map<std::string, std::size_t> _byId;
    std::unordered_map<std::string, std::size_t> _byDevice;
    std::unordered_map<std::string, SessionRecord> _sessions;  // ticket hash -> session
    std::unordered_map<std::string, RealtimeTokenRecord> _realtimeTokens;
    std::map<std::string, Board> _boards;
    std::map<std::string, StakeHold> _holds;
    std::unordered_map<std::string, std::string> _purchaseTokens;  // token -> account id
    std::int64_t _ledgerRows = 0;
};

}  // namespace AccountRules
