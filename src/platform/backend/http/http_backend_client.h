#pragma once
// The game backend client that talks to draughts-server: JSON over HTTP/1.1 under /v1, the
// session ticket as "Authorization: Bearer" on every call but the login (docs/backend-api.md).
// The transfers run on the HTTP client's worker thread; answers reach the completions on the
// main thread. Every call ends within the connect and total time limits, so a server that
// goes away makes calls fail with ServiceError instead of waiting.
//
// HTTP statuses map onto the error kinds: 400, 405 and 413 InvalidRequest, 401 NotLoggedIn,
// 403 AccessDenied, 404 NotFound, anything else (and no answer at all) ServiceError; the
// wallet's refusals (server_owned, not_enough_coins, ...) are read from the body's error code.
// The server owns the wallet (ServerOwnsWallet). The ticket and the realtime token are never
// written to the log. Main thread only.
#include <chrono>
#include <memory>
#include <string>

#include "platform/backend/backend_client.h"
#include "platform/services/http_client.h"

namespace Platform {

class HttpBackendClient : public BackendClient {
public:
    struct Options {
        std::string baseUrl;  // "http://127.0.0.1:7350"; empty: every call fails at once
        std::chrono::milliseconds connectTimeout{3000};
        std::chrono::milliseconds requestTimeout{10000};  // the whole exchange
    };

    // Without an HTTP client of its own choosing it makes a CurlHttpClient with the connect
    // time limit (not the process-wide one, whose limit is meant for downloads).
    explicit HttpBackendClient(Options options, std::shared_ptr<HttpClient> http = nullptr);
    ~HttpBackendClient() override;

    // "http://HOST:PORT" for a "HOST:PORT" or "[V6]:PORT" address; empty when it is not one.
    static std::string BaseUrlFor(const std::string& address);

    const Options& GetOptions() const { return _options; }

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

    struct Session;

private:
    struct Call;
    void Send(Call call);

    Options _options;
    std::shared_ptr<HttpClient> _http;
    // Shared with pending login answers, which open the session when they are delivered.
    std::shared_ptr<Session> _session;
};

// Percent-encodes one path segment or query value (unreserved characters stay).
std::string UrlEncode(const std::string& text);

}  // namespace Platform
