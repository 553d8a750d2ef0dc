#include "account_rules/memory_account_store.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace AccountRules {

MemoryAccountStore::Account* MemoryAccountStore::Find(const std::string& accountId) {
    auto it = _byId.find(accountId);
    return it == _byId.end() ? nullptr : &_accounts[it->second];
}

void MemoryAccountStore::SetRanked(std::size_t index, const std::string& statistic,
                                   std::int32_t value) {
    Account& account = _accounts[index];
    Board& board = _boards[statistic];
    auto old = account.Ranked.find(statistic);
    if (old != account.Ranked.end()) board.erase({-std::int64_t(old->second), index});
    account.Ranked[statistic] = value;
    board.insert({-std::int64_t(value), index});
}

std::optional<DeviceLoginOutcome> MemoryAccountStore::LoginDevice(const NewAccount& fresh,
                                                                  bool create,
                                                                  const NewSession& session,
                                                                  Clock::time_point now) {
    std::lock_guard guard(_lock);
    bool created = false;
    auto it = _byDevice.find(fresh.DeviceId);
    if (it == _byDevice.end()) {
        if (!create) return std::nullopt;
        std::size_t index = _accounts.size();
        Account account;
        account.Stored.Id = fresh.Id;
        account.Stored.DeviceId = fresh.DeviceId;
        _accounts.push_back(std::move(account));
        _byId.emplace(fresh.Id, index);
        it = _byDevice.emplace(fresh.DeviceId, index).first;
        for (const auto& statistic : fresh.RankedStatistics) SetRanked(index, statistic, 0);
        if (fresh.StartingCoins > 0) {
            Account& made = _accounts[index];
            made.Stored.Coins = fresh.StartingCoins;
            made.Ledger.push_back({++_ledgerRows, fresh.StartingCoins, fresh.StartingCoins,
                                   LedgerCause::Welcome, "", now});
        }
        created = true;
    }
    StoredAccount& account = _accounts[it->second].Stored;
    account.LastLogin = now;
    _sessions[session.TicketHash] = SessionRecord{account.Id, session.ExpiresAt};
    return DeviceLoginOutcome{account.Id, created};
}

std::optional<SessionRecord> MemoryAccountStore::FindSession(const std::string& ticketHash) {
    std::lock_guard guard(_lock);
    auto it = _sessions.find(ticketHash);
    if (it == _sessions.end()) return std::nullopt;
    return it->second;
}

void MemoryAccountStore::RemoveAllSessions() {
    std::lock_guard guard(_lock);
    _sessions.clear();
}

void MemoryAccountStore::RemoveSession(const std::string& ticketHash) {
    std::lock_guard guard(_lock);
    auto it = _sessions.find(ticketHash);
    if (it == _sessions.end()) return;
    _realtimeTokens.erase(it->second.AccountId);
    _sessions.erase(it);
}

void MemoryAccountStore::RemoveExpiredSessions(Clock::time_point now) {
    std::lock_guard guard(_lock);
    std::erase_if(_sessions, [now](const auto& entry) { return entry.second.ExpiresAt <= now; });
    std::erase_if(_realtimeTokens,
                  [now](const auto& entry) { return entry.second.ExpiresAt <= now; });
}

void MemoryAccountStore::PutRealtimeToken(const std::string& accountId,
                                          const RealtimeTokenRecord& token) {
    std::lock_guard guard(_lock);
    _realtimeTokens[accountId] = token;
}

std::optional<RealtimeTokenRecord> MemoryAccountStore::FindRealtimeToken(
    const std::string& accountId) {
    std::lock_guard guard(_lock);
    auto it = _realtimeTokens.find(accountId);
    if (it == _realtimeTokens.end()) return std::nullopt;
    return it->second;
}

std::optional<StoredAccount> MemoryAccountStore::FindAccount(const std::string& accountId) {
    std::lock_guard guard(_lock);
    if (Account* account = Find(accountId)) return account->Stored;
    return std::nullopt;
}

std::optional<StoredAccount> MemoryAccountStore::FindAccountByDevice(const std::string& deviceId) {
    std::lock_guard guard(_lock);
    auto it = _byDevice.find(deviceId);
    if (it == _byDevice.end()) return std::nullopt;
    return _accounts[it->second].Stored;
}

std::size_t MemoryAccountStore::AccountCount() {
    std::lock_guard guard(_lock);
    return _accounts.size();
}

bool MemoryAccountStore::MergeUserData(const std::string& accountId, const UserDataMap& data,
                                       std::size_t maxKeys) {
    std::lock_guard guard(_lock);
    Account* account = Find(accountId);
    if (!account) return false;
    UserDataMap& stored = account->Stored.UserData;
    std::size_t total = stored.size();
    for (const auto& entry : data)
        if (!stored.count(entry.first)) ++total;
    if (total > maxKeys) return false;
    for (const auto& [key, value] : data) stored[key] = value;
    return true;
}

void MemoryAccountStore::SetStatistics(const std::string& accountId,
                                       const std::vector<StatisticUpdate>& updates) {
    std::lock_guard guard(_lock);
    auto it = _byId.find(accountId);
    if (it == _byId.end()) return;
    for (const auto& update : updates) {
        _accounts[it->second].Stored.Statistics[update.Name] = update.Value;
        SetRanked(it->second, update.Name, update.Value);
    }
}

void MemoryAccountStore::SetDisplayName(const std::string& accountId, const std::string& name) {
    std::lock_guard guard(_lock);
    if (Account* account = Find(accountId)) account->Stored.DisplayName = name;
}

void MemoryAccountStore::SetAvatarUrl(const std::string& accountId, const std::string& url) {
    std::lock_guard guard(_lock);
    if (Account* account = Find(accountId)) account->Stored.AvatarUrl = url;
}

std::vector<LeaderboardEntry> MemoryAccountStore::LeaderboardSlice(const std::string& statistic,
                                                                   std::int64_t start,
                                                                   std::size_t count) {
    std::lock_guard guard(_lock);
    std::vector<LeaderboardEntry> entries;
    auto board = _boards.find(statistic);
    if (board == _boards.end() || start < 0 ||
        static_cast<std::size_t>(start) >= board->second.size())
        return entries;
    auto it = std::next(board->second.begin(), start);
    for (std::int64_t position = start; it != board->second.end() && entries.size() < count;
         ++it, ++position) {
        const StoredAccount& account = _accounts[it->second].Stored;
        entries.push_back(LeaderboardEntry{static_cast<std::int32_t>(position),
                                           static_cast<std::int32_t>(-it->first),
                                           {account.Id, account.DisplayName, account.AvatarUrl},
                                           account.Statistics});
    }
    return entries;
}

std::optional<std::int64_t> MemoryAccountStore::LeaderboardPosition(const std::string& statistic,
                                                                    const std::string& accountId) {
    std::lock_guard guard(_lock);
    auto index = _byId.find(accountId);
    auto board = _boards.find(statistic);
    if (index == _byId.end() || board == _boards.end()) return std::nullopt;
    const auto& ranked = _accounts[index->second].Ranked;
    auto value = ranked.find(statistic);
    if (value == ranked.end()) return std::nullopt;
    auto it = board->second.find({-std::int64_t(value->second), index->second});
    return std::distance(board->second.begin(), it);
}

bool MemoryAccountStore::MakeFriends(const std::string& accountId, const std::string& otherId) {
    std::lock_guard guard(_lock);
    Account* one = Find(accountId);
    Account* other = Find(otherId);
    if (!one || !other || one == other) return false;
    auto befriend = [](Account& from, const std::string& to) {
        auto& list = from.Stored.FriendIds;
        if (std::find(list.begin(), list.end(), to) == list.end()) list.push_back(to);
    };
    befriend(*one, otherId);
    befriend(*other, accountId);
    return true;
}

// The wallet's transaction works on the store itself under its lock; Transact keeps a copy
// of what it may change and puts it back when the work throws.
class MemoryAccountStore::Transaction : public WalletTransaction {
public:
    explicit Transaction(MemoryAccountStore& store) : _store(store) {}

    bool HasAccount(const std::string& accountId) override { return _store.Find(accountId); }

    std::int64_t Balance(const std::string& accountId) override {
        Account* account = _store.Find(accountId);
        return account ? account->Stored.Coins : 0;
    }

    std::int64_t Move(const std::string& accountId, std::int64_t change, std::string_view cause,
                      std::string_view reference, Clock::time_point time) override {
        Account* account = _store.Find(accountId);
        if (!account) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        const std::int64_t after = account->Stored.Coins + change;
        if (after < 0)
            throw WalletRefusal{{BackendErrorCode::NotEnoughCoins,
                                 "Not enough coins: the balance would go below 0"}};
        if (after > MAX_BALANCE)
            throw WalletRefusal{{BackendErrorCode::InvalidRequest,
                                 "The balance would pass the highest balance an account holds"}};
        account->Stored.Coins = after;
        account->Ledger.push_back({++_store._ledgerRows, change, after, std::string(cause),
                                   std::string(reference), time});
        return after;
    }

    std::optional<std::string> Get(const std::string& accountId, std::string_view kind,
                                   std::string_view key) override {
        Account* account = _store.Find(accountId);
        if (!account) return std::nullopt;
        auto it = account->Texts.find({std::string(kind), std::string(key)});
        if (it == account->Texts.end()) return std::nullopt;
        return it->second;
    }

    void Put(const std::string& accountId, std::string_view kind, std::string_view key,
             std::string_view value) override {
        Account* account = _store.Find(accountId);
        if (!account) throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        account->Texts[{std::string(kind), std::string(key)}] = std::string(value);
    }

    bool RecordPurchaseToken(const std::string& accountId, std::string_view token,
                             std::int32_t) override {
        if (!_store.Find(accountId))
            throw WalletRefusal{{BackendErrorCode::NotFound, "Unknown account id"}};
        return _store._purchaseTokens.emplace(std::string(token), accountId).second;
    }

    std::optional<StakeHold> FindHold(const std::string& matchId) override {
        auto it = _store._holds.find(matchId);
        if (it == _store._holds.end()) return std::nullopt;
        return it->second;
    }

    void PutHold(const StakeHold& hold) override { _store._holds[hold.MatchId] = hold; }

    std::vector<StakeHold> OpenMatchHolds() override {
        std::vector<StakeHold> open;
        for (const auto& [id, hold] : _store._holds)
            if (hold.State == HoldState::Held && !hold.AccountB.empty()) open.push_back(hold);
        std::stable_sort(open.begin(), open.end(), [](const StakeHold& a, const StakeHold& b) {
            return a.OpenedAt < b.OpenedAt;
        });
        return open;
    }

    void AddStatistic(const std::string& accountId, std::string_view name,
                      std::int32_t delta) override {
        auto index = _store._byId.find(accountId);
        if (index == _store._byId.end()) return;
        Account& account = _store._accounts[index->second];
        const std::string key(name);
        auto ranked = account.Ranked.find(key);
        const std::int64_t before = ranked == account.Ranked.end() ? 0 : ranked->second;
        const auto value = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            before + delta, std::numeric_limits<std::int32_t>::min(),
            std::numeric_limits<std::int32_t>::max()));
        account.Stored.Statistics[key] = value;
        _store.SetRanked(index->second, key, value);
    }

private:
    MemoryAccountStore& _store;
};

void MemoryAccountStore::Transact(const std::function<void(WalletTransaction&)>& work) {
    std::lock_guard guard(_lock);
    // What a transaction can change, kept whole: the store serves tests and one device, so a
    // copy is cheap beside the clarity of undoing by putting it back.
    auto accounts = _accounts;
    auto boards = _boards;
    auto holds = _holds;
    auto purchaseTokens = _purchaseTokens;
    const std::int64_t ledgerRows = _ledgerRows;
    try {
        Transaction transaction(*this);
        work(transaction);
    } catch (...) {
        _accounts = std::move(accounts);
        _boards = std::move(boards);
        _holds = std::move(holds);
        _purchaseTokens = std::move(purchaseTokens);
        _ledgerRows = ledgerRows;
        throw;
    }
}

std::optional<std::int64_t> MemoryAccountStore::Balance(const std::string& accountId) {
    std::lock_guard guard(_lock);
    if (Account* account = Find(accountId)) return account->Stored.Coins;
    return std::nullopt;
}

std::vector<LedgerEntry> MemoryAccountStore::Ledger(const std::string& accountId,
                                                    std::size_t count) {
    std::lock_guard guard(_lock);
    std::vector<LedgerEntry> entries;
    if (Account* account = Find(accountId))
        for (auto it = account->Ledger.rbegin(); it != account->Ledger.rend() && entries.size() < count;
             ++it)
            entries.push_back(*it);
    return entries;
}

std::optional<StakeHold> MemoryAccountStore::FindHold(const std::string& matchId) {
    std::lock_guard guard(_lock);
    auto it = _holds.find(matchId);
    if (it == _holds.end()) return std::nullopt;
    return it->second;
}

}  // namespace AccountRules
