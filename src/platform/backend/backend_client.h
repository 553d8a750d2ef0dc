#pragma once
// The game's one way to the game backend service (accounts, coins, statistics, leaderboards,
// friends). Implemented in process (InProcessBackend, for tests and offline play) and, with
// the server, over HTTP.
//
// Contract for every call:
// - The completion runs later on the main thread (posted to Platform::MainThread()), never
//   inside the call, so callers see the ordering of a real network.
// - LoginWithDevice opens a session that the client keeps (from the moment its answer is
//   delivered); every other call carries it and fails with NotLoggedIn without one.
// - Reads name an account id and fail with AccessDenied for any account but the session's;
//   writes always go to the session's account.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/backend_error.h"
#include "platform/backend/backend_records.h"

namespace Platform {

// Call names: the keys of InProcessBackend::CallCount and the routes of the HTTP client.
namespace BackendCalls {
inline constexpr std::string_view LoginWithDevice = "LoginWithDevice";
inline constexpr std::string_view LogOut = "LogOut";
inline constexpr std::string_view GetRealtimeToken = "GetRealtimeToken";
inline constexpr std::string_view GetAccountInfo = "GetAccountInfo";
inline constexpr std::string_view GetUserData = "GetUserData";
inline constexpr std::string_view UpdateUserData = "UpdateUserData";
inline constexpr std::string_view UpdateStatistics = "UpdateStatistics";
inline constexpr std::string_view UpdateDisplayName = "UpdateDisplayName";
inline constexpr std::string_view UpdateAvatarUrl = "UpdateAvatarUrl";
inline constexpr std::string_view GetLeaderboard = "GetLeaderboard";
inline constexpr std::string_view GetLeaderboardAroundPlayer = "GetLeaderboardAroundPlayer";
inline constexpr std::string_view GetFriends = "GetFriends";
inline constexpr std::string_view GetWallet = "GetWallet";
inline constexpr std::string_view CollectDailyReward = "CollectDailyReward";
inline constexpr std::string_view StartRewardedVideo = "StartRewardedVideo";
inline constexpr std::string_view CompleteRewardedVideo = "CompleteRewardedVideo";
inline constexpr std::string_view BuyCoinPack = "BuyCoinPack";
inline constexpr std::string_view OpenComputerMatch = "OpenComputerMatch";
inline constexpr std::string_view FinishComputerMatch = "FinishComputerMatch";
}  // namespace BackendCalls

class BackendClient {
public:
    virtual ~BackendClient() = default;

    // The session opened by the last successful login.
    virtual bool HasSession() const = 0;
    virtual std::string SessionAccountId() const = 0;  // empty without a session
    // Forgets the session locally; later calls fail with NotLoggedIn.
    virtual void ClearSession() = 0;
    // Logs out: the service ends the session's ticket (and the account's realtime token),
    // and the session is forgotten here at once, whatever the answer.
    virtual void LogOut(BackendCallback<BackendDone> done) = 0;

    // Logs the device in, creating its account on first use when asked to.
    virtual void LoginWithDevice(const DeviceLoginRequest& request,
                                 BackendCallback<LoginAnswer> done) = 0;
    // A token with which the realtime service accepts the session's account.
    virtual void GetRealtimeToken(const std::string& applicationId,
                                  BackendCallback<RealtimeTokenAnswer> done) = 0;
    // Profile, user data and statistics of the account, in one answer.
    virtual void GetAccountInfo(const std::string& accountId,
                                BackendCallback<AccountInfo> done) = 0;
    virtual void GetUserData(const UserDataRequest& request, BackendCallback<UserDataMap> done) = 0;
    // Merges: the keys given are set, every other stored key stays.
    virtual void UpdateUserData(const UserDataMap& data, BackendCallback<BackendDone> done) = 0;
    // Applied in the order given (a repeated name ends with its last value).
    virtual void UpdateStatistics(const std::vector<StatisticUpdate>& updates,
                                  BackendCallback<BackendDone> done) = 0;
    // The answer holds the name as stored (surrounding spaces trimmed).
    virtual void UpdateDisplayName(const std::string& displayName,
                                   BackendCallback<DisplayNameAnswer> done) = 0;
    // An empty URL clears the avatar.
    virtual void UpdateAvatarUrl(const std::string& avatarUrl,
                                 BackendCallback<BackendDone> done) = 0;
    virtual void GetLeaderboard(const LeaderboardRequest& request,
                                BackendCallback<LeaderboardAnswer> done) = 0;
    virtual void GetLeaderboardAroundPlayer(const LeaderboardAroundPlayerRequest& request,
                                            BackendCallback<LeaderboardAnswer> done) = 0;
    virtual void GetFriends(const FriendsRequest& request, BackendCallback<FriendsAnswer> done) = 0;

    // The wallet -------------------------------------------------------------------------
    // True: the coins and the match statistics are the server's. The game then moves coins
    // only through the calls below (each with a request id: a repeat changes nothing), a write
    // of "Coins" or of a match statistic is refused (ServerOwned), and a match between two
    // players on one device moves neither. False (the in-process stand-in, offline): the game
    // writes them itself, as it always has.
    virtual bool ServerOwnsWallet() const = 0;
    // The balance and the last ledger rows.
    virtual void GetWallet(BackendCallback<WalletAnswer> done) = 0;
    virtual void CollectDailyReward(const std::string& requestId,
                                    BackendCallback<DailyRewardAnswer> done) = 0;
    // At the video's start: a one-time token, paid by CompleteRewardedVideo once the video has
    // played its length.
    virtual void StartRewardedVideo(const std::string& requestId,
                                    BackendCallback<RewardedVideoTicket> done) = 0;
    virtual void CompleteRewardedVideo(const std::string& rewardToken,
                                       const std::string& requestId,
                                       BackendCallback<CoinsAnswer> done) = 0;
    virtual void BuyCoinPack(std::int32_t productId, const std::string& purchaseToken,
                             const std::string& requestId, BackendCallback<CoinsAnswer> done) = 0;
    // Takes half of `stake`; the answer's match id goes with the result.
    virtual void OpenComputerMatch(const std::string& ruleId, std::int64_t stake,
                                   const std::string& requestId,
                                   BackendCallback<ComputerMatchTicket> done) = 0;
    // The whole move list, which the server replays before it pays.
    virtual void FinishComputerMatch(const ComputerMatchResult& result,
                                     BackendCallback<ComputerMatchAnswer> done) = 0;
};

}  // namespace Platform
