#include "server/api/backend_api.h"

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "account_rules/account_limits.h"
#include "request_parsing.h"
#include "server/http/error_response.h"
#include "server/http/rate_limiter.h"

namespace Server {

struct BackendApi::Limiters {
    std::unique_ptr<RateLimiter> NewAccountsPerAddress;
    std::unique_ptr<RateLimiter> LoginsPerAccount;
};

namespace http = boost::beast::http;
using nlohmann::json;
using namespace AccountRules;

namespace {

const char* OutcomeName(AccountRules::ClaimedOutcome outcome) {
    switch (outcome) {
        case AccountRules::ClaimedOutcome::Won:
            return "won";
        case AccountRules::ClaimedOutcome::Drawn:
            return "drawn";
        case AccountRules::ClaimedOutcome::Lost:
            break;
    }
    return "lost";
}

http::status StatusFor(BackendErrorCode code) {
    switch (code) {
        case BackendErrorCode::NotLoggedIn: return http::status::unauthorized;
        case BackendErrorCode::AccessDenied: return http::status::forbidden;
        case BackendErrorCode::InvalidRequest: return http::status::bad_request;
        case BackendErrorCode::NotFound: return http::status::not_found;
        case BackendErrorCode::ServerOwned: return http::status::forbidden;
        case BackendErrorCode::NotEnoughCoins:
        case BackendErrorCode::AlreadyDone:
        case BackendErrorCode::TooEarly:
        case BackendErrorCode::LimitReached: return http::status::conflict;
        case BackendErrorCode::ResultRefused: return http::status::unprocessable_entity;
        case BackendErrorCode::PurchaseRefused: return http::status::payment_required;
        case BackendErrorCode::ServiceError: break;
    }
    return http::status::internal_server_error;
}

// The error code text of the answer; the status alone does not tell the wallet's refusals
// apart.
const char* CodeTextFor(BackendErrorCode code) {
    switch (code) {
        case BackendErrorCode::ServerOwned: return "server_owned";
        case BackendErrorCode::NotEnoughCoins: return "not_enough_coins";
        case BackendErrorCode::AlreadyDone: return "already_done";
        case BackendErrorCode::TooEarly: return "too_early";
        case BackendErrorCode::LimitReached: return "limit_reached";
        case BackendErrorCode::ResultRefused: return "result_refused";
        case BackendErrorCode::PurchaseRefused: return "purchase_refused";
        default: return ErrorCodeFor(StatusFor(code));
    }
}

json StatisticsJson(const StatisticsMap& statistics) {
    json list = json::array();
    for (const auto& [name, value] : statistics) list.push_back({{"name", name}, {"value", value}});
    return list;
}

json UserDataJson(const UserDataMap& data) {
    json object = json::object();
    for (const auto& [key, value] : data) object[key] = {{"value", value}};
    return object;
}

bool Wants(const std::vector<std::string>& fields, const char* field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

json LeaderboardJson(const LeaderboardAnswer& answer, const std::vector<std::string>& fields) {
    json entries = json::array();
    for (const auto& entry : answer.Entries) {
        json profile = json::object();
        if (Wants(fields, "display_name")) profile["display_name"] = entry.Profile.DisplayName;
        if (Wants(fields, "avatar_url")) profile["avatar_url"] = entry.Profile.AvatarUrl;
        if (Wants(fields, "statistics")) profile["statistics"] = StatisticsJson(entry.Statistics);
        entries.push_back({{"position", entry.Position},
                           {"account_id", entry.Profile.AccountId},
                           {"display_name", entry.Profile.DisplayName},
                           {"value", entry.Value},
                           {"profile", std::move(profile)}});
    }
    return {{"entries", std::move(entries)}};
}

// One request on its way through the API: what it asked for and how to answer it.
class Call {
public:
    Call(const HttpRequest& request, AccountService& service, WalletService& wallet,
         BackendApi::Limiters& limiters, const std::string& clientAddress)
        : _request(request), _service(service), _wallet(wallet), _limiters(limiters), _clientAddress(clientAddress) {
        std::string_view target = request.target();
        auto question = target.find('?');
        _path = target.substr(0, question);
        _query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    }

    HttpResponse Answer() {
        try {
            return Route();
        } catch (const RequestError& error) {
            return Error(http::status::bad_request, error.what());
        }
    }

private:
    HttpResponse Route() {
        auto segments = PathSegments(_path);
        auto is = [&](std::initializer_list<const char*> shape) {
            if (segments.size() != shape.size()) return false;
            std::size_t i = 0;
            for (const char* part : shape) {
                if (*part != '*' && segments[i] != part) return false;
                ++i;
            }
            return true;
        };
        if (segments.empty() || segments[0] != "v1") return NotFound();

        if (is({"v1", "health"}))
            return Only(http::verb::get, [&] { return Json({{"status", "ok"}}); });
        if (is({"v1", "login", "device"})) return Only(http::verb::post, [&] { return Login(); });
        if (is({"v1", "logout"})) return Only(http::verb::post, [&] { return LogOut(); });
        if (is({"v1", "realtime-token"}))
            return Only(http::verb::post, [&] { return RealtimeToken(); });
        if (is({"v1", "accounts", "*"}))
            return Only(http::verb::get, [&] { return Account(segments[2]); });
        if (is({"v1", "user-data", "*"}))
            return Only(http::verb::get, [&] { return UserData(segments[2]); });
        if (is({"v1", "user-data"}))
            return Only(http::verb::put, [&] { return UpdateUserData(); });
        if (is({"v1", "statistics"}))
            return Only(http::verb::put, [&] { return UpdateStatistics(); });
        if (is({"v1", "display-name"}))
            return Only(http::verb::put, [&] { return UpdateDisplayName(); });
        if (is({"v1", "avatar-url"}))
            return Only(http::verb::put, [&] { return UpdateAvatarUrl(); });
        if (is({"v1", "leaderboards", "*"}))
            return Only(http::verb::get, [&] { return Leaderboard(segments[2]); });
        if (is({"v1", "leaderboards", "*", "around", "*"}))
            return Only(http::verb::get, [&] { return AroundPlayer(segments[2], segments[4]); });
        if (is({"v1", "friends"})) return Only(http::verb::get, [&] { return Friends(); });
        if (is({"v1", "wallet"})) return Only(http::verb::get, [&] { return Wallet(); });
        if (is({"v1", "daily-reward"}))
            return Only(http::verb::get, [&] { return DailyReward(); });
        if (is({"v1", "daily-reward", "collect"}))
            return Only(http::verb::post, [&] { return CollectDailyReward(); });
        if (is({"v1", "rewarded-video", "start"}))
            return Only(http::verb::post, [&] { return StartRewardedVideo(); });
        if (is({"v1", "rewarded-video", "complete"}))
            return Only(http::verb::post, [&] { return CompleteRewardedVideo(); });
        if (is({"v1", "coin-packs", "purchase"}))
            return Only(http::verb::post, [&] { return BuyCoinPack(); });
        if (is({"v1", "computer-matches"}))
            return Only(http::verb::post, [&] { return OpenComputerMatch(); });
        if (is({"v1", "computer-matches", "*", "result"}))
            return Only(http::verb::post, [&] { return FinishComputerMatch(segments[2]); });
        return NotFound();
    }

    template <class Handler>
    HttpResponse Only(http::verb method, Handler handler) {
        if (_request.method() != method) {
            auto response = Error(http::status::method_not_allowed,
                                  "Use " + std::string(http::to_string(method)) + " for this path");
            response.set(http::field::allow, http::to_string(method));
            return response;
        }
        return handler();
    }

    // The session's account, or the error answer when the ticket is missing or dead.
    std::optional<HttpResponse> RequireSession(std::string& accountId) {
        _ticket = BearerTicket(_request[http::field::authorization]);
        auto account = _service.Authenticate(_ticket);
        if (!account.Ok()) return Failure(*account.Error);
        accountId = account.Value;
        return std::nullopt;
    }

    HttpResponse Login() {
        json body = JsonObjectBody(_request.body());
        DeviceLoginRequest request;
        request.DeviceId = TextField(body, "device_id");
        request.CreateAccount = FlagField(body, "create_account", true);
        if (body.contains("title_id")) request.TitleId = TextField(body, "title_id");
        if (auto refused = LoginLimit(request)) return *refused;
        return Reply(_service.LoginWithDevice(request), [](const LoginAnswer& answer) {
            return json{{"account_id", answer.AccountId},
                        {"newly_created", answer.NewlyCreated},
                        {"session_ticket", answer.SessionTicket}};
        });
    }

    // The login limits, checked before anything is stored: one account's logins, and the
    // accounts one address creates.
    std::optional<HttpResponse> LoginLimit(const DeviceLoginRequest& request) {
        if (!_limiters.LoginsPerAccount && !_limiters.NewAccountsPerAddress) return std::nullopt;
        if (ValidateDeviceLogin(request)) return std::nullopt;  // refused as invalid later
        auto existing = _service.Store().FindAccountByDevice(request.DeviceId);
        if (existing && _limiters.LoginsPerAccount && !_limiters.LoginsPerAccount->Admit(existing->Id))
            return Error(http::status::too_many_requests, "Too many logins of this account: wait a minute");
        if (!existing && request.CreateAccount && _limiters.NewAccountsPerAddress &&
            !_limiters.NewAccountsPerAddress->Admit(_clientAddress))
            return Error(http::status::too_many_requests,
                         "Too many new accounts from this address: wait a minute");
        return std::nullopt;
    }

    HttpResponse LogOut() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        return Reply(_service.LogOut(_ticket), Empty);
    }

    HttpResponse RealtimeToken() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_service.GetRealtimeToken(_ticket, TextField(body, "app_id")),
                     [](const RealtimeTokenAnswer& answer) { return json{{"token", answer.Token}}; });
    }

    HttpResponse Account(const std::string& id) {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        QueryParameters query(_query);
        auto fields = query.List("profile", {"display_name", "avatar_url"});
        bool statistics = query.Flag("statistics", false);
        bool userData = query.Flag("user_data", false);
        return Reply(_service.GetAccountInfo(_ticket, id), [&](const AccountInfo& info) {
            json answer = json::object();
            if (!fields.empty()) {
                json profile = json::object();
                if (Wants(fields, "display_name")) profile["display_name"] = info.Profile.DisplayName;
                if (Wants(fields, "avatar_url")) profile["avatar_url"] = info.Profile.AvatarUrl;
                answer["profile"] = std::move(profile);
            }
            if (statistics) answer["statistics"] = StatisticsJson(info.Statistics);
            if (userData) answer["user_data"] = UserDataJson(info.UserData);
            return answer;
        });
    }

    HttpResponse UserData(const std::string& id) {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        return Reply(_service.GetUserData(_ticket, {id, {}}),
                     [](const UserDataMap& data) { return json{{"data", UserDataJson(data)}}; });
    }

    HttpResponse UpdateUserData() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        auto data = body.find("data");
        if (data == body.end()) throw RequestError("\"data\" is missing");
        if (!data->is_object()) throw RequestError("\"data\" must be an object of texts");
        UserDataMap values;
        for (const auto& [key, value] : data->items()) {
            if (!value.is_string())
                throw RequestError("\"data\" must be an object of texts");
            values[key] = value.get<std::string>();
        }
        return Reply(_service.UpdateUserData(_ticket, values), Empty);
    }

    HttpResponse UpdateStatistics() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        auto list = body.find("statistics");
        if (list == body.end()) throw RequestError("\"statistics\" is missing");
        if (!list->is_array()) throw RequestError("\"statistics\" must be a list");
        std::vector<StatisticUpdate> updates;
        for (const auto& item : *list) {
            if (!item.is_object())
                throw RequestError("Each statistic must be an object with a name and a value");
            updates.push_back({TextField(item, "name"), Int32Field(item, "value")});
        }
        return Reply(_service.UpdateStatistics(_ticket, updates), Empty);
    }

    HttpResponse UpdateDisplayName() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_service.UpdateDisplayName(_ticket, TextField(body, "display_name")),
                     [](const DisplayNameAnswer& answer) {
                         return json{{"display_name", answer.DisplayName}};
                     });
    }

    HttpResponse UpdateAvatarUrl() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_service.UpdateAvatarUrl(_ticket, TextField(body, "url")), Empty);
    }

    HttpResponse Leaderboard(const std::string& statistic) {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        QueryParameters query(_query);
        LeaderboardRequest request;
        request.StatisticName = statistic;
        request.StartPosition =
            query.Integer("start", 0, 0, std::numeric_limits<std::int32_t>::max());
        request.MaxResults = query.Integer("max", 100, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
        auto fields = query.List("profile", {"display_name", "avatar_url", "statistics"});
        return Reply(_service.GetLeaderboard(_ticket, request),
                     [&](const LeaderboardAnswer& answer) { return LeaderboardJson(answer, fields); });
    }

    HttpResponse AroundPlayer(const std::string& statistic, const std::string& id) {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        QueryParameters query(_query);
        LeaderboardAroundPlayerRequest request;
        request.AccountId = id;
        request.StatisticName = statistic;
        request.MaxResults = query.Integer("max", 1, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
        auto fields = query.List("profile", {"display_name", "avatar_url", "statistics"});
        return Reply(_service.GetLeaderboardAroundPlayer(_ticket, request),
                     [&](const LeaderboardAnswer& answer) { return LeaderboardJson(answer, fields); });
    }

    HttpResponse Friends() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        QueryParameters query(_query);
        FriendsRequest request;
        request.IncludeSocialFriends = query.Flag("include_social", true);
        auto fields = query.List("profile", {"display_name", "avatar_url", "last_login"});
        return Reply(_service.GetFriends(_ticket, request), [&](const FriendsAnswer& answer) {
            json friends = json::array();
            for (const auto& entry : answer.Friends) {
                json profile = json::object();
                if (Wants(fields, "display_name")) profile["display_name"] = entry.Profile.DisplayName;
                if (Wants(fields, "avatar_url")) profile["avatar_url"] = entry.Profile.AvatarUrl;
                if (Wants(fields, "last_login"))
                    profile["last_login"] =
                        entry.LastLogin ? json(std::chrono::duration_cast<std::chrono::seconds>(
                                                   entry.LastLogin->time_since_epoch())
                                                   .count())
                                        : json(nullptr);
                friends.push_back({{"account_id", entry.Profile.AccountId},
                                   {"display_name", entry.Profile.DisplayName},
                                   {"profile", std::move(profile)}});
            }
            return json{{"friends", std::move(friends)}};
        });
    }

    // The wallet ---------------------------------------------------------------------------

    HttpResponse Wallet() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        return Reply(_wallet.GetWallet(account), [](const WalletAnswer& answer) {
            json entries = json::array();
            for (const auto& entry : answer.Entries)
                entries.push_back({{"id", entry.Id},
                                   {"change", entry.Change},
                                   {"balance_after", entry.BalanceAfter},
                                   {"cause", entry.Cause},
                                   {"reference", entry.Reference},
                                   {"time_ms", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   entry.Time.time_since_epoch())
                                                   .count()}});
            return json{{"balance", answer.Balance}, {"entries", std::move(entries)}};
        });
    }

    static json CoinsJson(const CoinsAnswer& coins) {
        return {{"change", coins.Change}, {"balance", coins.Balance}, {"repeated", coins.Repeated}};
    }

    HttpResponse DailyReward() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        return Reply(_wallet.GetDailyReward(account), [](const DailyRewardStatus& status) {
            return json{{"day", status.Day},
                        {"collectable", status.Collectable},
                        {"last_collected_day", status.LastCollectedDay},
                        {"rewards", status.Rewards}};
        });
    }

    HttpResponse CollectDailyReward() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_wallet.CollectDailyReward(account, TextField(body, "request_id")),
                     [](const DailyRewardAnswer& answer) {
                         json reply = CoinsJson(answer.Coins);
                         reply["day"] = answer.Day;
                         return reply;
                     });
    }

    HttpResponse StartRewardedVideo() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_wallet.StartRewardedVideo(account, TextField(body, "request_id")),
                     [](const RewardedVideoTicket& ticket) {
                         return json{{"reward_token", ticket.RewardToken},
                                     {"coins", ticket.Coins},
                                     {"video_seconds", ticket.VideoLength.count()},
                                     {"repeated", ticket.Repeated}};
                     });
    }

    HttpResponse CompleteRewardedVideo() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_wallet.CompleteRewardedVideo(account, TextField(body, "reward_token"),
                                                   TextField(body, "request_id")),
                     CoinsJson);
    }

    HttpResponse BuyCoinPack() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_wallet.BuyCoinPack(account, Int32Field(body, "product_id"),
                                         TextField(body, "purchase_token"),
                                         TextField(body, "request_id")),
                     CoinsJson);
    }

    HttpResponse OpenComputerMatch() {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        return Reply(_wallet.OpenComputerMatch(account, TextField(body, "rule"),
                                               Int32Field(body, "stake"),
                                               TextField(body, "request_id")),
                     [](const ComputerMatchTicket& ticket) {
                         json reply = CoinsJson(ticket.Coins);
                         reply["match_id"] = ticket.MatchId;
                         reply["stake"] = ticket.Stake;
                         return reply;
                     });
    }

    HttpResponse FinishComputerMatch(const std::string& matchId) {
        std::string account;
        if (auto refused = RequireSession(account)) return *refused;
        json body = JsonObjectBody(_request.body());
        ComputerMatchResult result;
        result.MatchId = matchId;
        const std::string outcome = TextField(body, "outcome");
        if (outcome != "won" && outcome != "lost" && outcome != "drawn")
            throw RequestError("\"outcome\" must be \"won\", \"lost\" or \"drawn\"");
        result.Outcome = outcome == "won"     ? ClaimedOutcome::Won
                         : outcome == "drawn" ? ClaimedOutcome::Drawn
                                              : ClaimedOutcome::Lost;
        const std::string side = TextField(body, "player");
        if (side != "white" && side != "black")
            throw RequestError("\"player\" must be \"white\" or \"black\"");
        result.PlayerIsWhite = side == "white";
        auto moves = body.find("moves");
        if (moves == body.end() || !moves->is_array())
            throw RequestError("\"moves\" must be a list of move texts");
        for (const auto& move : *moves) {
            if (!move.is_string()) throw RequestError("\"moves\" must be a list of move texts");
            result.Moves.push_back(move.get<std::string>());
        }
        // Optional: an older game never took anything back.
        if (auto takebacks = body.find("takebacks"); takebacks != body.end()) {
            if (!takebacks->is_number_integer() || takebacks->get<std::int64_t>() < 0 ||
                takebacks->get<std::int64_t>() > 100000)
                throw RequestError("\"takebacks\" must be a whole number from 0 to 100000");
            result.Takebacks = takebacks->get<int>();
        }
        return Reply(_wallet.FinishComputerMatch(account, result),
                     [](const ComputerMatchAnswer& answer) {
                         return json{{"outcome", OutcomeName(answer.Outcome)},
                                     {"paid", answer.Paid},
                                     {"balance", answer.Balance},
                                     {"repeated", answer.Repeated}};
                     });
    }

    static json Empty(const BackendDone&) { return json::object(); }

    template <class T, class ToJson>
    HttpResponse Reply(const BackendResult<T>& result, ToJson toJson) {
        if (!result.Ok()) return Failure(*result.Error);
        return Json(toJson(result.Value));
    }

    HttpResponse Failure(const BackendError& error) {
        return ErrorResponse(StatusFor(error.Code), CodeTextFor(error.Code), error.Message,
                             _request.version(), _request.keep_alive());
    }

    HttpResponse Json(const json& body) {
        return JsonResponse(http::status::ok,
                            body.dump(-1, ' ', false, json::error_handler_t::replace),
                            _request.version(), _request.keep_alive());
    }

    HttpResponse Error(http::status status, const std::string& message) {
        return ErrorResponse(status, message, _request.version(), _request.keep_alive());
    }

    HttpResponse NotFound() { return Error(http::status::not_found, "Unknown path"); }

    const HttpRequest& _request;
    AccountService& _service;
    WalletService& _wallet;
    BackendApi::Limiters& _limiters;
    const std::string& _clientAddress;
    std::string_view _path;
    std::string_view _query;
    std::string _ticket;
};

}  // namespace

BackendApi::BackendApi(std::shared_ptr<AccountService> service,
                       std::shared_ptr<WalletService> wallet,
                       boost::asio::any_io_executor workers, ApiLimits limits)
    : _service(std::move(service)),
      _wallet(std::move(wallet)),
      _workers(std::move(workers)),
      _limiters(std::make_shared<Limiters>()) {
    if (limits.NewAccountsPerAddress > 0)
        _limiters->NewAccountsPerAddress =
            std::make_unique<RateLimiter>(limits.NewAccountsPerAddress / 60.0, limits.NewAccountsPerAddress);
    if (limits.LoginsPerAccount > 0)
        _limiters->LoginsPerAccount =
            std::make_unique<RateLimiter>(limits.LoginsPerAccount / 60.0, limits.LoginsPerAccount);
}

void BackendApi::Handle(HttpRequest&& request, Respond respond, const std::string& clientAddress) {
    boost::asio::post(_workers, [this, request = std::move(request), respond = std::move(respond),
                                 clientAddress]() mutable {
        HttpResponse response;
        try {
            response = Answer(request, clientAddress);
        } catch (const AccountRules::StoreUnavailable&) {
            response = ErrorResponse(http::status::service_unavailable, "database_unavailable",
                                     "The database cannot be reached; try again shortly",
                                     request.version(), request.keep_alive());
        } catch (const std::exception&) {
            response = ErrorResponse(http::status::internal_server_error, "The server failed",
                                     request.version(), request.keep_alive());
        }
        respond(std::move(response));
    });
}

HttpResponse BackendApi::Answer(const HttpRequest& request, const std::string& clientAddress) {
    return Call(request, *_service, *_wallet, *_limiters, clientAddress).Answer();
}

}  // namespace Server
