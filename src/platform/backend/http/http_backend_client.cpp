#include "platform/backend/http/http_backend_client.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/services/curl_http_client.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/tcp_reachability.h"

namespace Platform {

using nlohmann::json;

struct HttpBackendClient::Session {
    std::string Ticket;  // never logged
    std::string AccountId;
};

// One exchange: what to send, and what to do with the answer or a failure before sending.
struct HttpBackendClient::Call {
    Call(std::string method, std::string path, std::optional<json> body = std::nullopt,
         bool authorized = true)
        : method(std::move(method)),
          path(std::move(path)),
          body(std::move(body)),
          authorized(authorized) {}

    std::string method;
    std::string path;  // from /v1 on, query included; holds no secret
    std::optional<json> body;
    bool authorized = true;
    std::function<void(const HttpResponse&)> onResponse;
    std::function<void(BackendError)> onRefused;
};

namespace {

// An answer whose shape is not the documented one.
struct BadAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The wallet's refusals share their statuses (403, 409): the body's code tells them apart.
std::optional<BackendErrorCode> CodeForText(const std::string& code) {
    static const std::pair<const char*, BackendErrorCode> CODES[] = {
        {"server_owned", BackendErrorCode::ServerOwned},
        {"not_enough_coins", BackendErrorCode::NotEnoughCoins},
        {"already_done", BackendErrorCode::AlreadyDone},
        {"too_early", BackendErrorCode::TooEarly},
        {"limit_reached", BackendErrorCode::LimitReached},
        {"result_refused", BackendErrorCode::ResultRefused},
        {"purchase_refused", BackendErrorCode::PurchaseRefused},
    };
    for (const auto& [text, value] : CODES)
        if (code == text) return value;
    return std::nullopt;
}

BackendErrorCode CodeForStatus(int status) {
    switch (status) {
        case 400:
        case 405:
        case 413:
            return BackendErrorCode::InvalidRequest;
        case 401:
            return BackendErrorCode::NotLoggedIn;
        case 403:
            return BackendErrorCode::AccessDenied;
        case 404:
            return BackendErrorCode::NotFound;
        default:
            return BackendErrorCode::ServiceError;
    }
}

// The server's own message when the body carries one, else a line naming the status.
BackendError ErrorOf(const HttpResponse& response) {
    if (response.status == 0)
        return {BackendErrorCode::ServiceError,
                "The game server cannot be reached: " + response.error};
    BackendError error{CodeForStatus(response.status),
                       "The game server answered HTTP " + std::to_string(response.status)};
    json body = json::parse(response.body, nullptr, false);
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        const json& e = body["error"];
        if (e.contains("message") && e["message"].is_string())
            error.Message = e["message"].get<std::string>();
        if (e.contains("code") && e["code"].is_string())
            if (auto code = CodeForText(e["code"].get<std::string>())) error.Code = *code;
    }
    return error;
}

const json& Member(const json& object, const char* name) {
    if (!object.is_object() || !object.contains(name))
        throw BadAnswer(std::string("no \"") + name + "\"");
    return object[name];
}

std::string String(const json& object, const char* name) {
    const json& value = Member(object, name);
    if (!value.is_string()) throw BadAnswer(std::string("\"") + name + "\" is not a text");
    return value.get<std::string>();
}

// Absent or null reads as empty: profiles may leave fields out.
std::string OptionalString(const json& object, const char* name) {
    if (!object.is_object() || !object.contains(name) || object[name].is_null()) return {};
    return String(object, name);
}

std::int32_t Int32(const json& value, const char* name) {
    if (!value.is_number_integer())
        throw BadAnswer(std::string("\"") + name + "\" is not a whole number");
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        throw BadAnswer(std::string("\"") + name + "\" is out of range");
    return static_cast<std::int32_t>(number);
}

bool Bool(const json& object, const char* name) {
    const json& value = Member(object, name);
    if (!value.is_boolean()) throw BadAnswer(std::string("\"") + name + "\" is not true or false");
    return value.get<bool>();
}

// [{"name": ..., "value": ...}]
StatisticsMap Statistics(const json& list) {
    if (!list.is_array()) throw BadAnswer("\"statistics\" is not a list");
    StatisticsMap statistics;
    for (const json& item : list)
        statistics[String(item, "name")] = Int32(Member(item, "value"), "value");
    return statistics;
}

// {"KEY": {"value": "..."}}
UserDataMap UserData(const json& object) {
    if (!object.is_object()) throw BadAnswer("the user data is not an object");
    UserDataMap data;
    for (const auto& [key, record] : object.items()) data[key] = String(record, "value");
    return data;
}

// The profile fields of a leaderboard or friends entry: inside "profile" when it is there,
// else beside the account id.
AccountProfile ProfileOf(const json& entry) {
    AccountProfile profile;
    profile.AccountId = String(entry, "account_id");
    const json& fields =
        entry.contains("profile") && entry["profile"].is_object() ? entry["profile"] : entry;
    profile.DisplayName = OptionalString(fields, "display_name");
    if (profile.DisplayName.empty()) profile.DisplayName = OptionalString(entry, "display_name");
    profile.AvatarUrl = OptionalString(fields, "avatar_url");
    return profile;
}

LeaderboardAnswer Leaderboard(const json& body) {
    const json& entries = Member(body, "entries");
    if (!entries.is_array()) throw BadAnswer("\"entries\" is not a list");
    LeaderboardAnswer answer;
    for (const json& item : entries) {
        LeaderboardEntry entry;
        entry.Position = Int32(Member(item, "position"), "position");
        entry.Value = Int32(Member(item, "value"), "value");
        entry.Profile = ProfileOf(item);
        if (item.contains("profile") && item["profile"].is_object() &&
            item["profile"].contains("statistics"))
            entry.Statistics = Statistics(item["profile"]["statistics"]);
        else if (item.contains("statistics"))
            entry.Statistics = Statistics(item["statistics"]);
        answer.Entries.push_back(std::move(entry));
    }
    return answer;
}

// Seconds since 1970 or nothing.
std::optional<std::chrono::system_clock::time_point> LastLogin(const json& entry) {
    const json* value = nullptr;
    if (entry.contains("last_login")) value = &entry["last_login"];
    if (entry.contains("profile") && entry["profile"].is_object() &&
        entry["profile"].contains("last_login"))
        value = &entry["profile"]["last_login"];
    if (!value || !value->is_number()) return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::seconds(static_cast<std::int64_t>(value->get<double>())));
}

template <class T>
void Post(BackendCallback<T> done, BackendResult<T> result) {
    if (!done) return;
    MainThread().Post([done = std::move(done), result = std::move(result)] { done(result); });
}

}  // namespace

std::string UrlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string HttpBackendClient::BaseUrlFor(const std::string& address) {
    auto hostPort = HostPort::Parse(address);
    if (!hostPort || address.rfind("http", 0) == 0) return {};
    const bool v6 = hostPort->host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + hostPort->host + "]" : hostPort->host) + ":" +
           std::to_string(hostPort->port);
}

HttpBackendClient::HttpBackendClient(Options options, std::shared_ptr<HttpClient> http)
    : _options(std::move(options)), _http(std::move(http)), _session(std::make_shared<Session>()) {
    while (!_options.baseUrl.empty() && _options.baseUrl.back() == '/') _options.baseUrl.pop_back();
    if (!_http) {
        CurlHttpClient::Options curl;
        curl.connectTimeout = _options.connectTimeout;
        curl.maxResponseBytes = 4 * 1024 * 1024;
        curl.maxRedirects = 0;  // the API never redirects; the ticket must not travel on
        _http = std::make_shared<CurlHttpClient>(curl);
    }
}

HttpBackendClient::~HttpBackendClient() = default;

bool HttpBackendClient::HasSession() const {
    return !_session->Ticket.empty();
}

std::string HttpBackendClient::SessionAccountId() const {
    return _session->AccountId;
}

void HttpBackendClient::ClearSession() {
    // A fresh record: a login answer still under way holds the old one and opens nothing.
    _session = std::make_shared<Session>();
}

void HttpBackendClient::Send(Call call) {
    if (_options.baseUrl.empty()) {
        call.onRefused({BackendErrorCode::ServiceError, "No game server address is set"});
        return;
    }
    HttpRequest request;
    request.method = call.method;
    request.url = _options.baseUrl + call.path;
    request.timeout = _options.requestTimeout;
    request.headers.emplace_back("Accept", "application/json");
    if (call.authorized) {
        if (_session->Ticket.empty()) {
            call.onRefused(
                {BackendErrorCode::NotLoggedIn, "Not logged in: log in with the device first"});
            return;
        }
        request.headers.emplace_back("Authorization", "Bearer " + _session->Ticket);
    }
    if (call.body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = call.body->dump();
    }
    std::string what = call.method + " " + call.path.substr(0, call.path.find('?'));
    _http->Send(std::move(request), [what = std::move(what),
                                     onResponse =
                                         std::move(call.onResponse)](HttpResponse response) {
        if (!response.Ok()) {
            BackendError error = ErrorOf(response);
            LogWarning("Game server: " + what + " failed (" +
                       (response.status ? "HTTP " + std::to_string(response.status) : "no answer") +
                       "): " + error.Message);
        }
        onResponse(response);
    });
}

namespace {

// Builds the call's two ends: parse the answer of a success into T, else report the error.
template <class T, class Parse>
void Bind(auto& call, BackendCallback<T> done, Parse parse) {
    call.onRefused = [done](BackendError error) {
        Post(done, BackendResult<T>::Failure(std::move(error)));
    };
    call.onResponse = [done, parse = std::move(parse)](const HttpResponse& response) {
        if (!done) return;
        if (!response.Ok()) {
            done(BackendResult<T>::Failure(ErrorOf(response)));
            return;
        }
        BackendResult<T> result;
        try {
            json body = response.body.empty() ? json::object() : json::parse(response.body);
            result = BackendResult<T>::Success(parse(body));
        } catch (const std::exception& e) {
            LogWarning(std::string("Game server: an answer the game cannot read: ") + e.what());
            result = BackendResult<T>::Failure(
                BackendErrorCode::ServiceError,
                std::string("The game server's answer cannot be read: ") + e.what());
        }
        done(result);
    };
}

BackendDone Nothing(const json&) {
    return {};
}

}  // namespace

void HttpBackendClient::LoginWithDevice(const DeviceLoginRequest& request,
                                        BackendCallback<LoginAnswer> done) {
    json body{{"device_id", request.DeviceId}, {"create_account", request.CreateAccount}};
    if (!request.TitleId.empty()) body["title_id"] = request.TitleId;
    Call call{"POST", "/v1/login/device", std::move(body), false};
    std::weak_ptr<Session> session = _session;
    Bind<LoginAnswer>(
        call,
        [session, done](const BackendResult<LoginAnswer>& result) {
            if (result.Ok()) {
                if (auto open = session.lock()) {
                    open->Ticket = result.Value.SessionTicket;
                    open->AccountId = result.Value.AccountId;
                }
            }
            if (done) done(result);
        },
        [](const json& body) {
            LoginAnswer answer;
            answer.AccountId = String(body, "account_id");
            answer.NewlyCreated = Bool(body, "newly_created");
            answer.SessionTicket = String(body, "session_ticket");
            if (answer.AccountId.empty() || answer.SessionTicket.empty())
                throw BadAnswer("an empty account id or session ticket");
            return answer;
        });
    Send(std::move(call));
}

void HttpBackendClient::LogOut(BackendCallback<BackendDone> done) {
    // The call carries the ticket; the session is gone here before its answer comes.
    Call call{"POST", "/v1/logout"};
    Bind<BackendDone>(call, std::move(done), Nothing);
    Send(std::move(call));
    ClearSession();
}

void HttpBackendClient::GetRealtimeToken(const std::string& applicationId,
                                         BackendCallback<RealtimeTokenAnswer> done) {
    Call call{"POST", "/v1/realtime-token", json{{"app_id", applicationId}}};
    Bind<RealtimeTokenAnswer>(call, std::move(done), [](const json& body) {
        return RealtimeTokenAnswer{String(body, "token")};
    });
    Send(std::move(call));
}

void HttpBackendClient::GetAccountInfo(const std::string& accountId,
                                       BackendCallback<AccountInfo> done) {
    Call call{"GET", "/v1/accounts/" + UrlEncode(accountId) +
                         "?profile=avatar_url,display_name&statistics=true&user_data=true"};
    Bind<AccountInfo>(call, std::move(done), [accountId](const json& body) {
        AccountInfo info;
        info.Profile.AccountId = accountId;
        if (body.contains("profile") && !body["profile"].is_null()) {
            const json& profile = body["profile"];
            if (!profile.is_object()) throw BadAnswer("\"profile\" is not an object");
            info.Profile.DisplayName = OptionalString(profile, "display_name");
            info.Profile.AvatarUrl = OptionalString(profile, "avatar_url");
        }
        if (body.contains("statistics")) info.Statistics = Statistics(body["statistics"]);
        if (body.contains("user_data")) info.UserData = UserData(body["user_data"]);
        return info;
    });
    Send(std::move(call));
}

void HttpBackendClient::GetUserData(const UserDataRequest& request,
                                    BackendCallback<UserDataMap> done) {
    Call call{"GET", "/v1/user-data/" + UrlEncode(request.AccountId)};
    // The keys are picked here: the whole map of one account is small.
    Bind<UserDataMap>(call, std::move(done), [keys = request.Keys](const json& body) {
        UserDataMap all = UserData(Member(body, "data"));
        if (keys.empty()) return all;
        UserDataMap picked;
        for (const std::string& key : keys)
            if (auto it = all.find(key); it != all.end()) picked.insert(*it);
        return picked;
    });
    Send(std::move(call));
}

void HttpBackendClient::UpdateUserData(const UserDataMap& data, BackendCallback<BackendDone> done) {
    json values = json::object();
    for (const auto& [key, value] : data) values[key] = value;
    Call call{"PUT", "/v1/user-data", json{{"data", values}}};
    Bind<BackendDone>(call, std::move(done), Nothing);
    Send(std::move(call));
}

void HttpBackendClient::UpdateStatistics(const std::vector<StatisticUpdate>& updates,
                                         BackendCallback<BackendDone> done) {
    json list = json::array();
    for (const StatisticUpdate& update : updates)
        list.push_back(json{{"name", update.Name}, {"value", update.Value}});
    Call call{"PUT", "/v1/statistics", json{{"statistics", list}}};
    Bind<BackendDone>(call, std::move(done), Nothing);
    Send(std::move(call));
}

void HttpBackendClient::UpdateDisplayName(const std::string& displayName,
                                          BackendCallback<DisplayNameAnswer> done) {
    Call call{"PUT", "/v1/display-name", json{{"display_name", displayName}}};
    Bind<DisplayNameAnswer>(call, std::move(done), [](const json& body) {
        return DisplayNameAnswer{String(body, "display_name")};
    });
    Send(std::move(call));
}

void HttpBackendClient::UpdateAvatarUrl(const std::string& avatarUrl,
                                        BackendCallback<BackendDone> done) {
    Call call{"PUT", "/v1/avatar-url", json{{"url", avatarUrl}}};
    Bind<BackendDone>(call, std::move(done), Nothing);
    Send(std::move(call));
}

void HttpBackendClient::GetLeaderboard(const LeaderboardRequest& request,
                                       BackendCallback<LeaderboardAnswer> done) {
    Call call{"GET", "/v1/leaderboards/" + UrlEncode(request.StatisticName) +
                         "?start=" + std::to_string(request.StartPosition) +
                         "&max=" + std::to_string(request.MaxResults) +
                         "&profile=display_name,avatar_url,statistics"};
    Bind<LeaderboardAnswer>(call, std::move(done), Leaderboard);
    Send(std::move(call));
}

void HttpBackendClient::GetLeaderboardAroundPlayer(const LeaderboardAroundPlayerRequest& request,
                                                   BackendCallback<LeaderboardAnswer> done) {
    const std::string id = request.AccountId.empty() ? _session->AccountId : request.AccountId;
    Call call{"GET", "/v1/leaderboards/" + UrlEncode(request.StatisticName) + "/around/" +
                         UrlEncode(id) + "?max=" + std::to_string(request.MaxResults) +
                         "&profile=display_name,avatar_url,statistics"};
    Bind<LeaderboardAnswer>(call, std::move(done), Leaderboard);
    Send(std::move(call));
}

void HttpBackendClient::GetFriends(const FriendsRequest& request,
                                   BackendCallback<FriendsAnswer> done) {
    Call call{"GET", std::string("/v1/friends?include_social=") +
                         (request.IncludeSocialFriends ? "true" : "false") +
                         "&profile=display_name,avatar_url,last_login"};
    Bind<FriendsAnswer>(call, std::move(done), [](const json& body) {
        const json& list = Member(body, "friends");
        if (!list.is_array()) throw BadAnswer("\"friends\" is not a list");
        FriendsAnswer answer;
        for (const json& item : list) answer.Friends.push_back({ProfileOf(item), LastLogin(item)});
        return answer;
    });
    Send(std::move(call));
}

// The wallet ---------------------------------------------------------------------------------

namespace {

std::int64_t Int64(const json& object, const char* name) {
    const json& value = Member(object, name);
    if (!value.is_number_integer())
        throw BadAnswer(std::string("\"") + name + "\" is not a whole number");
    return value.get<std::int64_t>();
}

CoinsAnswer CoinsOf(const json& body) {
    return CoinsAnswer{Int64(body, "change"), Int64(body, "balance"), Bool(body, "repeated")};
}

}  // namespace

bool HttpBackendClient::ServerOwnsWallet() const {
    return true;
}

void HttpBackendClient::GetWallet(BackendCallback<WalletAnswer> done) {
    Call call{"GET", "/v1/wallet"};
    Bind<WalletAnswer>(call, std::move(done), [](const json& body) {
        WalletAnswer answer;
        answer.Balance = Int64(body, "balance");
        const json& entries = Member(body, "entries");
        if (!entries.is_array()) throw BadAnswer("\"entries\" is not a list");
        for (const json& entry : entries)
            answer.Entries.push_back(
                {Int64(entry, "id"), Int64(entry, "change"), Int64(entry, "balance_after"),
                 String(entry, "cause"), String(entry, "reference"),
                 AccountRules::Clock::time_point(std::chrono::milliseconds(Int64(entry, "time_ms")))});
        return answer;
    });
    Send(std::move(call));
}

void HttpBackendClient::CollectDailyReward(const std::string& requestId,
                                           BackendCallback<DailyRewardAnswer> done) {
    Call call{"POST", "/v1/daily-reward/collect", json{{"request_id", requestId}}};
    Bind<DailyRewardAnswer>(call, std::move(done), [](const json& body) {
        return DailyRewardAnswer{Int32(Member(body, "day"), "day"), CoinsOf(body)};
    });
    Send(std::move(call));
}

void HttpBackendClient::StartRewardedVideo(const std::string& requestId,
                                           BackendCallback<RewardedVideoTicket> done) {
    Call call{"POST", "/v1/rewarded-video/start", json{{"request_id", requestId}}};
    Bind<RewardedVideoTicket>(call, std::move(done), [](const json& body) {
        RewardedVideoTicket ticket;
        ticket.RewardToken = String(body, "reward_token");
        ticket.Coins = Int64(body, "coins");
        ticket.VideoLength = std::chrono::seconds(Int64(body, "video_seconds"));
        ticket.Repeated = Bool(body, "repeated");
        return ticket;
    });
    Send(std::move(call));
}

void HttpBackendClient::CompleteRewardedVideo(const std::string& rewardToken,
                                              const std::string& requestId,
                                              BackendCallback<CoinsAnswer> done) {
    Call call{"POST", "/v1/rewarded-video/complete",
              json{{"request_id", requestId}, {"reward_token", rewardToken}}};
    Bind<CoinsAnswer>(call, std::move(done), CoinsOf);
    Send(std::move(call));
}

void HttpBackendClient::BuyCoinPack(std::int32_t productId, const std::string& purchaseToken,
                                    const std::string& requestId,
                                    BackendCallback<CoinsAnswer> done) {
    Call call{"POST", "/v1/coin-packs/purchase",
              json{{"request_id", requestId},
                   {"product_id", productId},
                   {"purchase_token", purchaseToken}}};
    Bind<CoinsAnswer>(call, std::move(done), CoinsOf);
    Send(std::move(call));
}

void HttpBackendClient::OpenComputerMatch(const std::string& ruleId, std::int64_t stake,
                                          const std::string& requestId,
                                          BackendCallback<ComputerMatchTicket> done) {
    Call call{"POST", "/v1/computer-matches",
              json{{"request_id", requestId}, {"rule", ruleId}, {"stake", stake}}};
    Bind<ComputerMatchTicket>(call, std::move(done), [](const json& body) {
        return ComputerMatchTicket{String(body, "match_id"), Int64(body, "stake"), CoinsOf(body)};
    });
    Send(std::move(call));
}

void HttpBackendClient::FinishComputerMatch(const ComputerMatchResult& result,
                                            BackendCallback<ComputerMatchAnswer> done) {
    Call call{"POST", "/v1/computer-matches/" + UrlEncode(result.MatchId) + "/result",
              json{{"outcome", result.Outcome == ClaimedOutcome::Won     ? "won"
                               : result.Outcome == ClaimedOutcome::Drawn ? "drawn"
                                                                         : "lost"},
                   {"player", result.PlayerIsWhite ? "white" : "black"},
                   {"moves", result.Moves},
                   {"takebacks", result.Takebacks}}};
    Bind<ComputerMatchAnswer>(call, std::move(done), [](const json& body) {
        const std::string outcome = String(body, "outcome");
        return ComputerMatchAnswer{outcome == "won"     ? ClaimedOutcome::Won
                                   : outcome == "drawn" ? ClaimedOutcome::Drawn
                                                        : ClaimedOutcome::Lost,
                                   Int64(body, "paid"), Int64(body, "balance"),
                                   Bool(body, "repeated")};
    });
    Send(std::move(call));
}

}  // namespace Platform
