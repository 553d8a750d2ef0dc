#pragma once
// The game backend kept in memory: the account rules (the same as the server's) over their
// in-memory store. Used by tests and for offline play. One InProcessBackend is one
// device's client; NewClient() gives another device's client on the same accounts, so tests
// can show that one account cannot reach another's data. By default the coins and match
// statistics are the game's to write (as without a server: "Coins" is plain user data, and
// the wallet's calls keep a balance of their own beside it); WithServerWallet() keeps them as
// the server does.
//
// A call is carried out when it is made (as a server would on receiving it); only its answer
// waits in the main-thread queue. The test controls and call counts belong to the shared
// service, so they act on every client of it. Main thread only.
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_rules/account_store.h"
#include "platform/backend/backend_client.h"

namespace AccountRules {
class WalletService;
}

namespace Platform {

// What the service holds for one account, for tests to inspect.
using StoredAccount = AccountRules::StoredAccount;

class InProcessBackend : public BackendClient {
public:
    // A client of a fresh, empty service.
    InProcessBackend();
    ~InProcessBackend() override;
    InProcessBackend(InProcessBackend&&) noexcept;
    InProcessBackend& operator=(InProcessBackend&&) noexcept;

    // A client of a fresh service that keeps the wallet as the server does (ServerOwnsWallet).
    static InProcessBackend WithServerWallet();

    // A client without a session on the same service (another device).
    InProcessBackend NewClient() const;

    // BackendClient
    bool HasSession() const override;
    std::string SessionAccountId() const override;
    void ClearSession() override;
    void LogOut(BackendCallback<BackendDone> done) override;
    void LoginWithDevice(const DeviceLoginRequest& request,
                         BackendCallback<LoginAnswer> done) override;
    void GetRealtimeToken(const std::string& applicationId,
                          BackendCallback<RealtimeTokenAnswer> done) override;
    void GetAccountInfo(const std::string& accountId, BackendCallback<AccountInfo> done) override;
    void GetUserData(const UserDataRequest& request, BackendCallback<UserDataMap> done) override;
    void UpdateUserData(const UserDataMap& data, BackendCallback<BackendDone> done) override;
    void UpdateStatistics(const std::vector<StatisticUpdate>& updates,
                          BackendCallback<BackendDone> done) override;
    void UpdateDisplayName(const std::string& displayName,
                           BackendCallback<DisplayNameAnswer> done) override;
    void UpdateAvatarUrl(const std::string& avatarUrl, BackendCallback<BackendDone> done) override;
    void GetLeaderboard(const LeaderboardRequest& request,
                        BackendCallback<LeaderboardAnswer> done) override;
    void GetLeaderboardAroundPlayer(const LeaderboardAroundPlayerRequest& request,
                                    BackendCallback<LeaderboardAnswer> done) override;
    void GetFriends(const FriendsRequest& request, BackendCallback<FriendsAnswer> done) override;
    bool ServerOwnsWallet() const override;
    void GetWallet(BackendCallback<WalletAnswer> done) override;
    void CollectDailyReward(const std::string& requestId,
                            BackendCallback<DailyRewardAnswer> done) override;
    void StartRewardedVideo(const std::string& requestId,
                            BackendCallback<RewardedVideoTicket> done) override;
    void CompleteRewardedVideo(const std::string& rewardToken, const std::string& requestId,
                               BackendCallback<CoinsAnswer> done) override;
    void BuyCoinPack(std::int32_t productId, const std::string& purchaseToken,
                     const std::string& requestId, BackendCallback<CoinsAnswer> done) override;
    void OpenComputerMatch(const std::string& ruleId, std::int64_t stake,
                           const std::string& requestId,
                           BackendCallback<ComputerMatchTicket> done) override;
    void FinishComputerMatch(const ComputerMatchResult& result,
                             BackendCallback<ComputerMatchAnswer> done) override;

    // Test controls ---------------------------------------------------------------------
    // The next `count` calls (of any client) fail with ServiceError and this message.
    void FailNextCalls(int count, std::string message);
    // While down, every call fails with ServiceError and this message.
    void SetServiceDown(bool down, std::string message = "The game backend is unavailable");
    // Answers wait this many extra drains of the main-thread queue (0: the next drain).
    void SetAnswerDelay(int drains);
    // Every session ticket stops being valid, as after a server restart.
    void ExpireSessions();

    // Calls made so far by name (BackendCalls), failed ones included.
    int CallCount(std::string_view call) const;
    int TotalCallCount() const;
    void ResetCallCounts();

    std::optional<StoredAccount> FindAccount(const std::string& accountId) const;
    std::optional<StoredAccount> FindAccountByDevice(const std::string& deviceId) const;
    std::size_t AccountCount() const;
    // Both accounts list each other as friends; false when either is unknown.
    bool MakeFriends(const std::string& accountId, const std::string& otherAccountId);
    // The wallet's rules over this service's accounts, for what only the server's referee
    // does (holding and settling stakes, the refund at a start).
    AccountRules::WalletService& WalletRules();
    // The clock the wallet's rules read (the day of the series, a video's length); null goes
    // back to the system clock.
    void SetWalletClock(std::function<std::chrono::system_clock::time_point()> now);
    // What the realtime service checks when an account connects with a token.
    bool IsRealtimeTokenValid(const std::string& accountId, const std::string& token) const;

private:
    struct Service;
    struct Session;
    InProcessBackend(std::shared_ptr<Service> service);
    template <class T, class Call>
    void Run(std::string_view name, BackendCallback<T> done, Call call);
    template <class T, class Call>
    void RunWallet(std::string_view name, BackendCallback<T> done, Call call);

    std::shared_ptr<Service> _service;
    // Shared with pending login answers, which open the session when they are delivered.
    std::shared_ptr<Session> _session;
};

}  // namespace Platform
