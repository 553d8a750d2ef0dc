#include "platform/backend/in_process_backend.h"

#include "account_rules/wallet_service.h"
#include "rules/rules.h"

#include <algorithm>
#include <map>
#include <utility>

#include "account_rules/account_service.h"
#include "account_rules/memory_account_store.h"
#include "platform/services/main_thread_queue.h"

namespace Platform {

struct InProcessBackend::Session {
    std::string Ticket;
    std::string AccountId;
};

// The shared service: the account rules over an in-memory store, plus the test controls.
namespace {

// One device, no server: the coins and statistics stay the game's to write, as they always
// were without a server; with serverWallet, the server's rules.
AccountRules::AccountServiceSettings SettingsFor(bool serverWallet) {
    AccountRules::AccountServiceSettings settings;
    settings.ServerOwnedWallet = serverWallet;
    return settings;
}

}  // namespace

struct InProcessBackend::Service {
    explicit Service(bool serverWallet) : serverWallet(serverWallet) {}

    bool serverWallet;
    std::shared_ptr<AccountRules::MemoryAccountStore> store =
        std::make_shared<AccountRules::MemoryAccountStore>();
    AccountRules::AccountService rules{store, SettingsFor(serverWallet),
                                       AccountRules::OperatingSystemRandom(),
                                       [] { return AccountRules::Clock::now(); },
                                       [this] { return NewAccountId(); }};
    std::function<AccountRules::Clock::time_point()> walletClock;  // null: the system clock
    AccountRules::WalletService wallet{
        store, {}, [](const std::string& id) { return Rules::Default().Find(id); },
        AccountRules::TestStoreVerifier(), AccountRules::OperatingSystemRandom(),
        [this] { return walletClock ? walletClock() : AccountRules::Clock::now(); }};
    std::map<std::string, int, std::less<>> callCounts;

    int failNext = 0;
    std::string failMessage;
    bool down = false;
    std::string downMessage;
    int answerDelay = 0;

    std::uint64_t idsMade = 0;

    // Counts the call and applies the injected failures, which hit before anything else
    // just as a dead connection would.
    std::optional<BackendError> Admit(std::string_view call) {
        auto it = callCounts.find(call);
        if (it == callCounts.end()) it = callCounts.emplace(std::string(call), 0).first;
        ++it->second;
        if (down) return BackendError{BackendErrorCode::ServiceError, downMessage};
        if (failNext > 0) {
            --failNext;
            return BackendError{BackendErrorCode::ServiceError, failMessage};
        }
        return std::nullopt;
    }

    // Distinct by construction (splitmix64 is a bijection) and the same in every run, so
    // seeded replays of the game see the same ids.
    std::string NewAccountId() {
        std::uint64_t z = ++idsMade * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string id(16, '0');
        for (int i = 15; i >= 0; --i, z >>= 4) id[i] = kHex[z & 0xF];
        return id;
    }
};

namespace {

void PostAfter(int drains, std::function<void()> work) {
    if (drains <= 0) {
        MainThread().Post(std::move(work));
        return;
    }
    MainThread().Post(
        [drains, work = std::move(work)]() mutable { PostAfter(drains - 1, std::move(work)); });
}

// The answer never runs inside the call: it waits for the frame loop's drain.
template <class T>
void Deliver(BackendCallback<T> done, BackendResult<T> result, int delay) {
    if (!done) return;
    PostAfter(delay, [done = std::move(done), result = std::move(result)] { done(result); });
}

}  // namespace

// Runs one call: admission (injected failures), then the rules, then the delayed answer.
template <class T, class Call>
void InProcessBackend::Run(std::string_view name, BackendCallback<T> done, Call call) {
    Service& s = *_service;
    BackendResult<T> answer;
    if (auto error = s.Admit(name))
        answer = BackendResult<T>::Failure(*error);
    else
        answer = call(s.rules, _session->Ticket);
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

InProcessBackend::InProcessBackend() : InProcessBackend(std::make_shared<Service>(false)) {}

InProcessBackend InProcessBackend::WithServerWallet() {
    return InProcessBackend(std::make_shared<Service>(true));
}

InProcessBackend::InProcessBackend(std::shared_ptr<Service> service)
    : _service(std::move(service)), _session(std::make_shared<Session>()) {}

InProcessBackend::~InProcessBackend() = default;
InProcessBackend::InProcessBackend(InProcessBackend&&) noexcept = default;
InProcessBackend& InProcessBackend::operator=(InProcessBackend&&) noexcept = default;

InProcessBackend InProcessBackend::NewClient() const {
    return InProcessBackend(_service);
}

bool InProcessBackend::HasSession() const {
    return !_session->Ticket.empty();
}

std::string InProcessBackend::SessionAccountId() const {
    return _session->AccountId;
}

void InProcessBackend::ClearSession() {
    // A fresh record, so that a login answer still in flight for the old one cannot revive it.
    _session = std::make_shared<Session>();
}

void InProcessBackend::LogOut(BackendCallback<BackendDone> done) {
    Run<BackendDone>(BackendCalls::LogOut, std::move(done),
                     [&](auto& rules, const std::string& ticket) { return rules.LogOut(ticket); });
    ClearSession();
}

void InProcessBackend::LoginWithDevice(const DeviceLoginRequest& request,
                                       BackendCallback<LoginAnswer> done) {
    using Result = BackendResult<LoginAnswer>;
    // The client holds the session from the moment the answer arrives, as over a network.
    auto session = _session;
    BackendCallback<LoginAnswer> open = [session, done = std::move(done)](const Result& result) {
        if (result.Ok()) {
            session->Ticket = result.Value.SessionTicket;
            session->AccountId = result.Value.AccountId;
        }
        if (done) done(result);
    };
    Run<LoginAnswer>(BackendCalls::LoginWithDevice, std::move(open),
                     [&](auto& rules, const std::string&) { return rules.LoginWithDevice(request); });
}

void InProcessBackend::GetRealtimeToken(const std::string& applicationId,
                                        BackendCallback<RealtimeTokenAnswer> done) {
    Run<RealtimeTokenAnswer>(BackendCalls::GetRealtimeToken, std::move(done),
                             [&](auto& rules, const std::string& ticket) {
                                 return rules.GetRealtimeToken(ticket, applicationId);
                             });
}

void InProcessBackend::GetAccountInfo(const std::string& accountId,
                                      BackendCallback<AccountInfo> done) {
    Run<AccountInfo>(BackendCalls::GetAccountInfo, std::move(done),
                     [&](auto& rules, const std::string& ticket) {
                         return rules.GetAccountInfo(ticket, accountId);
                     });
}

void InProcessBackend::GetUserData(const UserDataRequest& request,
                                   BackendCallback<UserDataMap> done) {
    Run<UserDataMap>(BackendCalls::GetUserData, std::move(done),
                     [&](auto& rules, const std::string& ticket) {
                         return rules.GetUserData(ticket, request);
                     });
}

void InProcessBackend::UpdateUserData(const UserDataMap& data, BackendCallback<BackendDone> done) {
    Run<BackendDone>(BackendCalls::UpdateUserData, std::move(done),
                     [&](auto& rules, const std::string& ticket) {
                         return rules.UpdateUserData(ticket, data);
                     });
}

void InProcessBackend::UpdateStatistics(const std::vector<StatisticUpdate>& updates,
                                        BackendCallback<BackendDone> done) {
    Run<BackendDone>(BackendCalls::UpdateStatistics, std::move(done),
                     [&](auto& rules, const std::string& ticket) {
                         return rules.UpdateStatistics(ticket, updates);
                     });
}

void InProcessBackend::UpdateDisplayName(const std::string& displayName,
                                         BackendCallback<DisplayNameAnswer> done) {
    Run<DisplayNameAnswer>(BackendCalls::UpdateDisplayName, std::move(done),
                           [&](auto& rules, const std::string& ticket) {
                               return rules.UpdateDisplayName(ticket, displayName);
                           });
}

void InProcessBackend::UpdateAvatarUrl(const std::string& avatarUrl,
                                       BackendCallback<BackendDone> done) {
    Run<BackendDone>(BackendCalls::UpdateAvatarUrl, std::move(done),
                     [&](auto& rules, const std::string& ticket) {
                         return rules.UpdateAvatarUrl(ticket, avatarUrl);
                     });
}

void InProcessBackend::GetLeaderboard(const LeaderboardRequest& request,
                                      BackendCallback<LeaderboardAnswer> done) {
    Run<LeaderboardAnswer>(BackendCalls::GetLeaderboard, std::move(done),
                           [&](auto& rules, const std::string& ticket) {
                               return rules.GetLeaderboard(ticket, request);
                           });
}

void InProcessBackend::GetLeaderboardAroundPlayer(const LeaderboardAroundPlayerRequest& request,
                                                  BackendCallback<LeaderboardAnswer> done) {
    Run<LeaderboardAnswer>(BackendCalls::GetLeaderboardAroundPlayer, std::move(done),
                           [&](auto& rules, const std::string& ticket) {
                               return rules.GetLeaderboardAroundPlayer(ticket, request);
                           });
}

void InProcessBackend::GetFriends(const FriendsRequest& request,
                                  BackendCallback<FriendsAnswer> done) {
    Run<FriendsAnswer>(BackendCalls::GetFriends, std::move(done),
                       [&](auto& rules, const std::string& ticket) {
                           return rules.GetFriends(ticket, request);
                       });
}

void InProcessBackend::FailNextCalls(int count, std::string message) {
    _service->failNext = std::max(0, count);
    _service->failMessage = std::move(message);
}

void InProcessBackend::SetServiceDown(bool down, std::string message) {
    _service->down = down;
    _service->downMessage = std::move(message);
}

void InProcessBackend::SetAnswerDelay(int drains) {
    _service->answerDelay = std::max(0, drains);
}

void InProcessBackend::ExpireSessions() {
    _service->store->RemoveAllSessions();
}

int InProcessBackend::CallCount(std::string_view call) const {
    auto it = _service->callCounts.find(call);
    return it == _service->callCounts.end() ? 0 : it->second;
}

int InProcessBackend::TotalCallCount() const {
    int total = 0;
    for (const auto& entry : _service->callCounts) total += entry.second;
    return total;
}

void InProcessBackend::ResetCallCounts() {
    _service->callCounts.clear();
}

std::optional<StoredAccount> InProcessBackend::FindAccount(const std::string& accountId) const {
    return _service->store->FindAccount(accountId);
}

std::optional<StoredAccount> InProcessBackend::FindAccountByDevice(
    const std::string& deviceId) const {
    return _service->store->FindAccountByDevice(deviceId);
}

std::size_t InProcessBackend::AccountCount() const {
    return _service->store->AccountCount();
}

bool InProcessBackend::MakeFriends(const std::string& accountId,
                                   const std::string& otherAccountId) {
    return _service->store->MakeFriends(accountId, otherAccountId);
}

bool InProcessBackend::IsRealtimeTokenValid(const std::string& accountId,
                                            const std::string& token) const {
    return _service->rules.CheckRealtimeToken(accountId, token);
}

// The wallet: the same rules as the server's, over the same store, for the session's account.
template <class T, class Call>
void InProcessBackend::RunWallet(std::string_view name, BackendCallback<T> done, Call call) {
    Run<T>(name, std::move(done),
           [this, call = std::move(call)](AccountRules::AccountService& rules,
                                          const std::string& ticket) {
               auto account = rules.Authenticate(ticket);
               if (!account.Ok()) return BackendResult<T>::Failure(*account.Error);
               return call(_service->wallet, account.Value);
           });
}

AccountRules::WalletService& InProcessBackend::WalletRules() {
    return _service->wallet;
}

void InProcessBackend::SetWalletClock(std::function<std::chrono::system_clock::time_point()> now) {
    _service->walletClock = std::move(now);
}

bool InProcessBackend::ServerOwnsWallet() const {
    return _service->serverWallet;
}

void InProcessBackend::GetWallet(BackendCallback<WalletAnswer> done) {
    RunWallet<WalletAnswer>(BackendCalls::GetWallet, std::move(done),
                            [](auto& wallet, const std::string& id) { return wallet.GetWallet(id); });
}

void InProcessBackend::CollectDailyReward(const std::string& requestId,
                                          BackendCallback<DailyRewardAnswer> done) {
    RunWallet<DailyRewardAnswer>(BackendCalls::CollectDailyReward, std::move(done),
                                 [&](auto& wallet, const std::string& id) {
                                     return wallet.CollectDailyReward(id, requestId);
                                 });
}

void InProcessBackend::StartRewardedVideo(const std::string& requestId,
                                          BackendCallback<RewardedVideoTicket> done) {
    RunWallet<RewardedVideoTicket>(BackendCalls::StartRewardedVideo, std::move(done),
                                   [&](auto& wallet, const std::string& id) {
                                       return wallet.StartRewardedVideo(id, requestId);
                                   });
}

void InProcessBackend::CompleteRewardedVideo(const std::string& rewardToken,
                                             const std::string& requestId,
                                             BackendCallback<CoinsAnswer> done) {
    RunWallet<CoinsAnswer>(BackendCalls::CompleteRewardedVideo, std::move(done),
                           [&](auto& wallet, const std::string& id) {
                               return wallet.CompleteRewardedVideo(id, rewardToken, requestId);
                           });
}

void InProcessBackend::BuyCoinPack(std::int32_t productId, const std::string& purchaseToken,
                                   const std::string& requestId,
                                   BackendCallback<CoinsAnswer> done) {
    RunWallet<CoinsAnswer>(BackendCalls::BuyCoinPack, std::move(done),
                           [&](auto& wallet, const std::string& id) {
                               return wallet.BuyCoinPack(id, productId, purchaseToken, requestId);
                           });
}

void InProcessBackend::OpenComputerMatch(const std::string& ruleId, std::int64_t stake,
                                         const std::string& requestId,
                                         BackendCallback<ComputerMatchTicket> done) {
    RunWallet<ComputerMatchTicket>(BackendCalls::OpenComputerMatch, std::move(done),
                                   [&](auto& wallet, const std::string& id) {
                                       return wallet.OpenComputerMatch(id, ruleId, stake,
                                                                       requestId);
                                   });
}

void InProcessBackend::FinishComputerMatch(const ComputerMatchResult& result,
                                           BackendCallback<ComputerMatchAnswer> done) {
    RunWallet<ComputerMatchAnswer>(BackendCalls::FinishComputerMatch, std::move(done),
                                   [&](auto& wallet, const std::string& id) {
                                       return wallet.FinishComputerMatch(id, result);
                                   });
}

}  // namespace Platform
