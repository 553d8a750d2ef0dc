#include "account_rules/account_service.h"

#include <algorithm>
#include <cctype>

#include "account_rules/account_limits.h"

namespace AccountRules {

namespace {

constexpr std::size_t SECRET_BYTES = 32;  // 256 bits: tickets and tokens

template <class T>
BackendResult<T> Fail(BackendErrorCode code, std::string message) {
    return BackendResult<T>::Failure(code, std::move(message));
}

BackendError AccessDenied() {
    return BackendError{BackendErrorCode::AccessDenied,
                        "Access denied: an account can read only its own data"};
}

AccountProfile ProfileOf(const StoredAccount& account) {
    return AccountProfile{account.Id, account.DisplayName, account.AvatarUrl};
}

BackendError ServerOwned(const std::string& name) {
    return BackendError{BackendErrorCode::ServerOwned,
                        "\"" + name + "\" is kept by the server: no client writes it"};
}

}  // namespace

AccountService::AccountService(std::shared_ptr<AccountStore> store, AccountServiceSettings settings,
                               RandomSource random, ClockSource clock, IdSource newAccountId)
    : _store(std::move(store)),
      _settings(std::move(settings)),
      _random(std::move(random)),
      _clock(std::move(clock)),
      _newAccountId(std::move(newAccountId)) {
    if (!_newAccountId) {
        _newAccountId = [random = _random] {
            std::string id = RandomHex(random, 8);
            for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return id;
        };
    }
}

BackendResult<LoginAnswer> AccountService::LoginWithDevice(const DeviceLoginRequest& request) {
    using Result = BackendResult<LoginAnswer>;
    if (auto error = ValidateDeviceLogin(request)) return Result::Failure(*error);
    Clock::time_point now = _clock();
    std::string ticket = RandomHex(_random, SECRET_BYTES);
    NewAccount fresh{_newAccountId(), request.DeviceId, _settings.RankedStatistics,
                     _settings.ServerOwnedWallet ? _settings.StartingCoins : 0};
    auto outcome = _store->LoginDevice(fresh, request.CreateAccount,
                                       NewSession{Sha256Hex(ticket), now + _settings.SessionLifetime},
                                       now);
    if (_settings.SweepEveryLogins > 0 && ++_logins % _settings.SweepEveryLogins == 0)
        _store->RemoveExpiredSessions(now);
    if (!outcome) return Fail<LoginAnswer>(BackendErrorCode::NotFound, "No account for this device id");
    return Result::Success(LoginAnswer{outcome->AccountId, outcome->NewlyCreated, std::move(ticket)});
}

BackendResult<std::string> AccountService::Authenticate(const std::string& ticket) {
    if (ticket.empty())
        return Fail<std::string>(BackendErrorCode::NotLoggedIn,
                                 "Not logged in: log in with the device first");
    auto session = _store->FindSession(Sha256Hex(ticket));
    if (!session || session->ExpiresAt <= _clock())
        return Fail<std::string>(BackendErrorCode::NotLoggedIn,
                                 "The session has expired: log in again");
    return BackendResult<std::string>::Success(session->AccountId);
}

BackendResult<BackendDone> AccountService::LogOut(const std::string& ticket) {
    using Result = BackendResult<BackendDone>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    _store->RemoveSession(Sha256Hex(ticket));
    return Result::Success({});
}

BackendResult<RealtimeTokenAnswer> AccountService::GetRealtimeToken(
    const std::string& ticket, const std::string& applicationId) {
    using Result = BackendResult<RealtimeTokenAnswer>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (auto error = ValidateApplicationId(applicationId)) return Result::Failure(*error);
    std::string token = RandomHex(_random, SECRET_BYTES);
    _store->PutRealtimeToken(account.Value, RealtimeTokenRecord{
                                                Sha256Hex(token),
                                                _clock() + _settings.RealtimeTokenLifetime});
    return Result::Success(RealtimeTokenAnswer{std::move(token)});
}

BackendResult<AccountInfo> AccountService::GetAccountInfo(const std::string& ticket,
                                                          const std::string& accountId) {
    using Result = BackendResult<AccountInfo>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (accountId != account.Value) return Result::Failure(AccessDenied());
    auto stored = _store->FindAccount(accountId);
    if (!stored) return Fail<AccountInfo>(BackendErrorCode::NotFound, "Unknown account id");
    ShowBalance(*stored);
    return Result::Success(AccountInfo{ProfileOf(*stored), stored->UserData, stored->Statistics});
}

BackendResult<UserDataMap> AccountService::GetUserData(const std::string& ticket,
                                                       const UserDataRequest& request) {
    using Result = BackendResult<UserDataMap>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (request.AccountId != account.Value) return Result::Failure(AccessDenied());
    if (auto error = ValidateUserDataKeys(request.Keys)) return Result::Failure(*error);
    auto stored = _store->FindAccount(request.AccountId);
    if (!stored) return Fail<UserDataMap>(BackendErrorCode::NotFound, "Unknown account id");
    ShowBalance(*stored);
    if (request.Keys.empty()) return Result::Success(std::move(stored->UserData));
    UserDataMap picked;
    for (const auto& key : request.Keys) {
        auto it = stored->UserData.find(key);
        if (it != stored->UserData.end()) picked.insert(*it);
    }
    return Result::Success(std::move(picked));
}

BackendResult<BackendDone> AccountService::UpdateUserData(const std::string& ticket,
                                                          const UserDataMap& data) {
    using Result = BackendResult<BackendDone>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (_settings.ServerOwnedWallet)
        for (const auto& entry : data)
            if (IsServerOwnedUserDataKey(entry.first)) return Result::Failure(ServerOwned(entry.first));
    if (auto error = ValidateUserDataUpdate(data)) return Result::Failure(*error);
    if (!_store->MergeUserData(account.Value, data, BackendLimits::MAX_USER_DATA_KEYS_PER_ACCOUNT))
        return Fail<BackendDone>(
            BackendErrorCode::InvalidRequest,
            "An account holds at most " +
                std::to_string(BackendLimits::MAX_USER_DATA_KEYS_PER_ACCOUNT) + " user data keys");
    return Result::Success({});
}

BackendResult<BackendDone> AccountService::UpdateStatistics(
    const std::string& ticket, const std::vector<StatisticUpdate>& updates) {
    using Result = BackendResult<BackendDone>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (_settings.ServerOwnedWallet)
        for (const auto& update : updates)
            if (IsServerOwnedStatistic(update.Name)) return Result::Failure(ServerOwned(update.Name));
    if (auto error = ValidateStatisticUpdates(updates)) return Result::Failure(*error);
    _store->SetStatistics(account.Value, updates);
    return Result::Success({});
}

BackendResult<DisplayNameAnswer> AccountService::UpdateDisplayName(const std::string& ticket,
                                                                   const std::string& displayName) {
    using Result = BackendResult<DisplayNameAnswer>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    auto name = NormalizeDisplayName(displayName);
    if (!name.Ok()) return Result::Failure(*name.Error);
    _store->SetDisplayName(account.Value, name.Value);
    return Result::Success(DisplayNameAnswer{std::move(name.Value)});
}

BackendResult<BackendDone> AccountService::UpdateAvatarUrl(const std::string& ticket,
                                                           const std::string& avatarUrl) {
    using Result = BackendResult<BackendDone>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (auto error = ValidateAvatarUrl(avatarUrl)) return Result::Failure(*error);
    _store->SetAvatarUrl(account.Value, avatarUrl);
    return Result::Success({});
}

BackendResult<LeaderboardAnswer> AccountService::GetLeaderboard(const std::string& ticket,
                                                                const LeaderboardRequest& request) {
    using Result = BackendResult<LeaderboardAnswer>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (auto error = ValidateLeaderboardRequest(request)) return Result::Failure(*error);
    return Result::Success(LeaderboardAnswer{_store->LeaderboardSlice(
        request.StatisticName, request.StartPosition,
        static_cast<std::size_t>(request.MaxResults))});
}

BackendResult<LeaderboardAnswer> AccountService::GetLeaderboardAroundPlayer(
    const std::string& ticket, const LeaderboardAroundPlayerRequest& request) {
    using Result = BackendResult<LeaderboardAnswer>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    if (auto error = ValidateLeaderboardAroundPlayerRequest(request))
        return Result::Failure(*error);
    const std::string& playerId = request.AccountId.empty() ? account.Value : request.AccountId;
    if (!_store->FindAccount(playerId))
        return Fail<LeaderboardAnswer>(BackendErrorCode::NotFound, "Unknown account id");
    auto position = _store->LeaderboardPosition(request.StatisticName, playerId);
    if (!position) return Result::Success({});  // the player holds no such statistic
    // Centre the window on the player, shifted inwards at either end of the board; with one
    // result the player's own entry is the answer.
    auto count = static_cast<std::size_t>(request.MaxResults);
    std::int64_t start = std::max<std::int64_t>(0, *position - std::int64_t(count - 1) / 2);
    auto entries = _store->LeaderboardSlice(request.StatisticName, start, count);
    if (entries.size() < count && start > 0) {
        start = std::max<std::int64_t>(0, start - std::int64_t(count - entries.size()));
        entries = _store->LeaderboardSlice(request.StatisticName, start, count);
    }
    return Result::Success(LeaderboardAnswer{std::move(entries)});
}

BackendResult<FriendsAnswer> AccountService::GetFriends(const std::string& ticket,
                                                        const FriendsRequest& /*request*/) {
    using Result = BackendResult<FriendsAnswer>;
    auto account = Authenticate(ticket);
    if (!account.Ok()) return Result::Failure(*account.Error);
    auto stored = _store->FindAccount(account.Value);
    FriendsAnswer friends;
    // There is no social network here: the game's own friends are all there is.
    if (stored)
        for (const auto& id : stored->FriendIds)
            if (auto other = _store->FindAccount(id))
                friends.Friends.push_back(FriendEntry{ProfileOf(*other), other->LastLogin});
    return Result::Success(std::move(friends));
}

void AccountService::ShowBalance(StoredAccount& account) const {
    if (_settings.ServerOwnedWallet) account.UserData[COINS_KEY] = std::to_string(account.Coins);
}

bool AccountService::CheckRealtimeToken(const std::string& accountId, const std::string& token) {
    if (accountId.empty() || token.empty()) return false;
    auto record = _store->FindRealtimeToken(accountId);
    if (!record || record->ExpiresAt <= _clock()) return false;
    return ConstantTimeEquals(Sha256Hex(token), record->TokenHash);
}

std::optional<std::string> AccountService::DisplayNameOf(const std::string& accountId) {
    auto stored = _store->FindAccount(accountId);
    if (!stored) return std::nullopt;
    return stored->DisplayName;
}

}  // namespace AccountRules
