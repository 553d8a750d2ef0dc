#include "platform/backend/in_process_backend.h"

#include <algorithm>
#include <map>
#include <random>
#include <unordered_map>
#include <utility>

#include "platform/backend/backend_validation.h"
#include "platform/services/main_thread_queue.h"

namespace Platform {

struct InProcessBackend::Session {
    std::string Ticket;
    std::string AccountId;
};

struct InProcessBackend::Service {
    std::vector<StoredAccount> accounts;  // in creation order, which also breaks ranking ties
    std::unordered_map<std::string, std::size_t> byId;
    std::unordered_map<std::string, std::size_t> byDevice;
    std::unordered_map<std::string, std::string> sessions;        // ticket -> account id
    std::unordered_map<std::string, std::string> realtimeTokens;  // account id -> token
    std::map<std::string, int, std::less<>> callCounts;

    int failNext = 0;
    std::string failMessage;
    bool down = false;
    std::string downMessage;
    int answerDelay = 0;

    std::uint64_t accountsMade = 0;
    // Tickets and tokens must not be guessable from one another, so they are not drawn
    // from the game's seeded generator (which would also shift every seeded replay).
    std::mt19937_64 secrets{std::random_device{}()};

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

    // The account of a client's session, or the error to answer with.
    std::optional<BackendError> Authenticate(const Session& session, StoredAccount*& account) {
        if (session.Ticket.empty())
            return BackendError{BackendErrorCode::NotLoggedIn,
                                "Not logged in: log in with the device first"};
        auto it = sessions.find(session.Ticket);
        if (it == sessions.end())
            return BackendError{BackendErrorCode::NotLoggedIn,
                                "The session has expired: log in again"};
        account = &accounts[byId.at(it->second)];
        return std::nullopt;
    }

    std::string NewSecret() {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text;
        for (int part = 0; part < 2; ++part) {
            std::uint64_t bits = secrets();
            for (int i = 0; i < 16; ++i, bits >>= 4) text.push_back(kHex[bits & 0xF]);
        }
        return text;
    }

    // Distinct by construction (splitmix64 is a bijection), yet not a bare counter.
    std::string NewAccountId() {
        std::uint64_t z = ++accountsMade * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string id(16, '0');
        for (int i = 15; i >= 0; --i, z >>= 4) id[i] = kHex[z & 0xF];
        return id;
    }

    const StoredAccount* Find(const std::string& accountId) const {
        auto it = byId.find(accountId);
        return it == byId.end() ? nullptr : &accounts[it->second];
    }

    // Account indices best first: higher value, then the older account.
    std::vector<std::size_t> Ranking(const std::string& statistic) const {
        std::vector<std::size_t> order(accounts.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ValueOf(accounts[a], statistic) > ValueOf(accounts[b], statistic);
        });
        return order;
    }

    static std::int32_t ValueOf(const StoredAccount& account, const std::string& statistic) {
        auto it = account.Statistics.find(statistic);
        return it == account.Statistics.end() ? 0 : it->second;
    }

    LeaderboardAnswer Slice(const std::vector<std::size_t>& ranking, std::size_t start,
                            std::size_t count, const std::string& statistic) const {
        LeaderboardAnswer answer;
        for (std::size_t pos = start; pos < ranking.size() && pos < start + count; ++pos) {
            const StoredAccount& account = accounts[ranking[pos]];
            answer.Entries.push_back(LeaderboardEntry{static_cast<std::int32_t>(pos),
                                                      ValueOf(account, statistic),
                                                      ProfileOf(account), account.Statistics});
        }
        return answer;
    }

    static AccountProfile ProfileOf(const StoredAccount& account) {
        return AccountProfile{account.Id, account.DisplayName, account.AvatarUrl};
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

BackendError AccessDenied() {
    return BackendError{BackendErrorCode::AccessDenied,
                        "Access denied: an account can read only its own data"};
}

}  // namespace

InProcessBackend::InProcessBackend() : InProcessBackend(std::make_shared<Service>()) {}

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

void InProcessBackend::LoginWithDevice(const DeviceLoginRequest& request,
                                       BackendCallback<LoginAnswer> done) {
    using Result = BackendResult<LoginAnswer>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::LoginWithDevice)) return Result::Failure(*error);
        if (auto error = ValidateDeviceLogin(request)) return Result::Failure(*error);
        bool created = false;
        auto it = s.byDevice.find(request.DeviceId);
        if (it == s.byDevice.end()) {
            if (!request.CreateAccount)
                return Result::Failure(BackendErrorCode::NotFound, "No account for this device id");
            StoredAccount account;
            account.Id = s.NewAccountId();
            account.DeviceId = request.DeviceId;
            s.byId.emplace(account.Id, s.accounts.size());
            it = s.byDevice.emplace(request.DeviceId, s.accounts.size()).first;
            s.accounts.push_back(std::move(account));
            created = true;
        }
        StoredAccount& account = s.accounts[it->second];
        account.LastLogin = std::chrono::system_clock::now();
        std::string ticket = s.NewSecret();
        s.sessions.emplace(ticket, account.Id);
        return Result::Success(LoginAnswer{account.Id, created, std::move(ticket)});
    }();

    // The client holds the session from the moment the answer arrives, as over a network.
    auto session = _session;
    BackendCallback<LoginAnswer> open = [session, done = std::move(done)](const Result& result) {
        if (result.Ok()) {
            session->Ticket = result.Value.SessionTicket;
            session->AccountId = result.Value.AccountId;
        }
        if (done) done(result);
    };
    Deliver(std::move(open), std::move(answer), s.answerDelay);
}

void InProcessBackend::GetRealtimeToken(const std::string& applicationId,
                                        BackendCallback<RealtimeTokenAnswer> done) {
    using Result = BackendResult<RealtimeTokenAnswer>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::GetRealtimeToken)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (auto error = ValidateApplicationId(applicationId)) return Result::Failure(*error);
        std::string token = s.NewSecret();
        s.realtimeTokens[account->Id] = token;
        return Result::Success(RealtimeTokenAnswer{std::move(token)});
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::GetAccountInfo(const std::string& accountId,
                                      BackendCallback<AccountInfo> done) {
    using Result = BackendResult<AccountInfo>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::GetAccountInfo)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (accountId != account->Id) return Result::Failure(AccessDenied());
        return Result::Success(
            AccountInfo{Service::ProfileOf(*account), account->UserData, account->Statistics});
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::GetUserData(const UserDataRequest& request,
                                   BackendCallback<UserDataMap> done) {
    using Result = BackendResult<UserDataMap>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::GetUserData)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (request.AccountId != account->Id) return Result::Failure(AccessDenied());
        if (auto error = ValidateUserDataKeys(request.Keys)) return Result::Failure(*error);
        if (request.Keys.empty()) return Result::Success(account->UserData);
        UserDataMap picked;
        for (const auto& key : request.Keys) {
            auto it = account->UserData.find(key);
            if (it != account->UserData.end()) picked.insert(*it);
        }
        return Result::Success(std::move(picked));
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::UpdateUserData(const UserDataMap& data, BackendCallback<BackendDone> done) {
    using Result = BackendResult<BackendDone>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::UpdateUserData)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (auto error = ValidateUserDataUpdate(data)) return Result::Failure(*error);
        std::size_t total = account->UserData.size();
        for (const auto& entry : data)
            if (!account->UserData.count(entry.first)) ++total;
        if (total > BackendLimits::MAX_USER_DATA_KEYS_PER_ACCOUNT)
            return Result::Failure(
                BackendErrorCode::InvalidRequest,
                "An account holds at most " +
                    std::to_string(BackendLimits::MAX_USER_DATA_KEYS_PER_ACCOUNT) +
                    " user data keys");
        for (const auto& [key, value] : data) account->UserData[key] = value;
        return Result::Success({});
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::UpdateStatistics(const std::vector<StatisticUpdate>& updates,
                                        BackendCallback<BackendDone> done) {
    using Result = BackendResult<BackendDone>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::UpdateStatistics)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (auto error = ValidateStatisticUpdates(updates)) return Result::Failure(*error);
        for (const auto& update : updates) account->Statistics[update.Name] = update.Value;
        return Result::Success({});
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::UpdateDisplayName(const std::string& displayName,
                                         BackendCallback<DisplayNameAnswer> done) {
    using Result = BackendResult<DisplayNameAnswer>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::UpdateDisplayName)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        auto name = NormalizeDisplayName(displayName);
        if (!name.Ok()) return Result::Failure(*name.Error);
        account->DisplayName = name.Value;
        return Result::Success(DisplayNameAnswer{std::move(name.Value)});
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::UpdateAvatarUrl(const std::string& avatarUrl,
                                       BackendCallback<BackendDone> done) {
    using Result = BackendResult<BackendDone>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::UpdateAvatarUrl)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (auto error = ValidateAvatarUrl(avatarUrl)) return Result::Failure(*error);
        account->AvatarUrl = avatarUrl;
        return Result::Success({});
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::GetLeaderboard(const LeaderboardRequest& request,
                                      BackendCallback<LeaderboardAnswer> done) {
    using Result = BackendResult<LeaderboardAnswer>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::GetLeaderboard)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (auto error = ValidateLeaderboardRequest(request)) return Result::Failure(*error);
        return Result::Success(s.Slice(
            s.Ranking(request.StatisticName), static_cast<std::size_t>(request.StartPosition),
            static_cast<std::size_t>(request.MaxResults), request.StatisticName));
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::GetLeaderboardAroundPlayer(const LeaderboardAroundPlayerRequest& request,
                                                  BackendCallback<LeaderboardAnswer> done) {
    using Result = BackendResult<LeaderboardAnswer>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::GetLeaderboardAroundPlayer))
            return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        if (auto error = ValidateLeaderboardAroundPlayerRequest(request))
            return Result::Failure(*error);
        const std::string& playerId = request.AccountId.empty() ? account->Id : request.AccountId;
        if (!s.Find(playerId))
            return Result::Failure(BackendErrorCode::NotFound, "Unknown account id");
        auto ranking = s.Ranking(request.StatisticName);
        std::size_t index = s.byId.at(playerId);
        auto pos = static_cast<std::size_t>(std::find(ranking.begin(), ranking.end(), index) -
                                            ranking.begin());
        // Centre the window on the player, shifted inwards at either end of the board; with
        // one result the player's own entry comes first.
        auto count = static_cast<std::size_t>(request.MaxResults);
        std::size_t start = pos > (count - 1) / 2 ? pos - (count - 1) / 2 : 0;
        if (ranking.size() >= count) start = std::min(start, ranking.size() - count);
        return Result::Success(s.Slice(ranking, start, count, request.StatisticName));
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
}

void InProcessBackend::GetFriends(const FriendsRequest& /*request*/,
                                  BackendCallback<FriendsAnswer> done) {
    using Result = BackendResult<FriendsAnswer>;
    Service& s = *_service;
    auto answer = [&]() -> Result {
        if (auto error = s.Admit(BackendCalls::GetFriends)) return Result::Failure(*error);
        StoredAccount* account = nullptr;
        if (auto error = s.Authenticate(*_session, account)) return Result::Failure(*error);
        // There is no social network here: the game's own friends are all there is.
        FriendsAnswer friends;
        for (const auto& id : account->FriendIds)
            if (const StoredAccount* other = s.Find(id))
                friends.Friends.push_back(
                    FriendEntry{Service::ProfileOf(*other), other->LastLogin});
        return Result::Success(std::move(friends));
    }();
    Deliver(std::move(done), std::move(answer), s.answerDelay);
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
    _service->sessions.clear();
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
    if (const StoredAccount* account = _service->Find(accountId)) return *account;
    return std::nullopt;
}

std::optional<StoredAccount> InProcessBackend::FindAccountByDevice(
    const std::string& deviceId) const {
    auto it = _service->byDevice.find(deviceId);
    if (it == _service->byDevice.end()) return std::nullopt;
    return _service->accounts[it->second];
}

std::size_t InProcessBackend::AccountCount() const {
    return _service->accounts.size();
}

bool InProcessBackend::MakeFriends(const std::string& accountId,
                                   const std::string& otherAccountId) {
    Service& s = *_service;
    if (accountId == otherAccountId || !s.Find(accountId) || !s.Find(otherAccountId)) return false;
    auto befriend = [&](const std::string& from, const std::string& to) {
        auto& list = s.accounts[s.byId.at(from)].FriendIds;
        if (std::find(list.begin(), list.end(), to) == list.end()) list.push_back(to);
    };
    befriend(accountId, otherAccountId);
    befriend(otherAccountId, accountId);
    return true;
}

bool InProcessBackend::IsRealtimeTokenValid(const std::string& accountId,
                                            const std::string& token) const {
    auto it = _service->realtimeTokens.find(accountId);
    return !token.empty() && it != _service->realtimeTokens.end() && it->second == token;
}

}  // namespace Platform
