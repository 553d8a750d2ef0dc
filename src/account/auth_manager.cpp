#include "account/auth_manager.h"

#include <algorithm>
#include <exception>
#include <random>
#include <utility>

#include "content/resource_manager.h"
#include "platform/backend/backend_access.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "shell/connectivity_manager.h"
#include "shell/extension_functions.h"
#include "shell/pref_manager.h"
#include "shell/singleton.h"

namespace Auth {
namespace {

template <class... Args>
bool IsCanceled(const TaskActionPtr<Args...>& task) {
    return task && task->IsCanceled();
}

template <class... Args, class... Values>
void Complete(const TaskActionPtr<Args...>& task, Values&&... values) {
    if (task) task->Invoke(std::forward<Values>(values)...);
}

std::string Describe(const BackendErrorOpt& error) {
    return error ? error->Message : std::string("none");
}

// Without a source the run still logs in, as a guest of its own.
std::string RunDeviceId() {
    static const std::string id = [] {
        static const char digits[] = "0123456789abcdef";
        std::random_device entropy;
        std::string text;
        while (text.size() < 32) text += digits[entropy() & 0xF];
        Platform::LogWarning("No device id source: this run logs in as a guest of its own");
        return text;
    }();
    return id;
}

}  // namespace

// One run of LoadPlayer with what its re-reads carry over.
struct AuthManager::LoadState {
    std::string playerId;
    ErrorCompletion completion;
    bool newlyCreated = false;
    std::optional<std::string> recommendedName;
    std::string avatarUrl;
    int nameWrites = 0;
    BackendErrorOpt lastNameError;
};

Engine::Handle<AuthManager> AuthManager::Instance() {
    return SingletonDetail::IsAlive(_instance) ? _instance : Engine::Handle<AuthManager>();
}

void AuthManager::SetPlayer(Model::PlayerPtr player) {
    const bool had = _player != nullptr;
    _player = std::move(player);
    const bool has = _player != nullptr;
    if (!had && has) LoggedIn.Invoke();
    if (had && !has) LoggedOut.Invoke();
}

LoginMethod AuthManager::CurrentOrLastLoginMethod() {
    return static_cast<LoginMethod>(PrefManager::GetInt(PrefKeys::CURRENT_OR_LAST_LOGIN_METHOD,
                                                        std::int32_t(LoginMethod::None)));
}

void AuthManager::SetCurrentOrLastLoginMethod(LoginMethod method) {
    PrefManager::SetInt(PrefKeys::CURRENT_OR_LAST_LOGIN_METHOD, std::int32_t(method));
}

std::string AuthManager::TitleId() {
    return ResourceManager::BackendSettings().TitleId;
}

void AuthManager::SetDeviceIdSource(std::function<std::string()> source) {
    _deviceIdSource = std::move(source);
}

std::string AuthManager::DeviceIdForLogin() {
    return _deviceIdSource ? _deviceIdSource() : RunDeviceId();
}

Model::PlayerPtr AuthManager::CreateOfflinePlayer() {
    auto player = std::make_shared<Model::Player>();
    player->SetId(OFFLINE_ID);
    player->SetName(OFFLINE_ID);
    // A face of its own, the same in the menu and in every match (without one each match
    // drew a random sample and the menu showed an empty circle).
    player->SetAvatarUrl(OFFLINE_AVATAR_URL);
    player->SetPlayerData(Model::PlayerData{INITIAL_COINS});
    player->SetPlayerStatics(Model::PlayerStatics{});
    return player;
}

void AuthManager::EnterOfflineMode(const ErrorCompletion& completion) {
    if (IsCanceled(completion)) return;
    SetCurrentOrLastLoginMethod(LoginMethod::Offline);
    SetPlayer(CreateOfflinePlayer());
    Platform::Log("Playing offline");
    Complete(completion, std::nullopt);
}

void AuthManager::LogInAsGuest(ErrorCompletion completion) {
    if (!ConnectivityManager::HasConnection()) {
        EnterOfflineMode(completion);
        return;
    }
    Platform::DeviceLoginRequest request;
    try {
        request.TitleId = TitleId();
        request.DeviceId = DeviceIdForLogin();
    } catch (const std::exception& e) {
        // Without settings there is no one to log in to; the game still plays offline.
        Platform::LogWarning(std::string("Cannot prepare the device login: ") + e.what());
        EnterOfflineMode(completion);
        return;
    }
    request.CreateAccount = true;
    Platform::GameBackend().LoginWithDevice(
        request, [completion](const Platform::BackendResult<Platform::LoginAnswer>& result) {
            if (IsCanceled(completion)) return;
            if (!result.Ok()) {
                Platform::Log("The device login failed: " + result.Error->Message);
                EnterOfflineMode(completion);
                return;
            }
            const Platform::LoginAnswer answer = result.Value;
            RequestRealtimeToken(
                answer, MakeTask<BackendErrorOpt>([completion, answer](BackendErrorOpt error) {
                    if (error) {
                        Complete(completion, std::move(error));
                        return;
                    }
                    if (IsCanceled(completion)) return;
                    SetCurrentOrLastLoginMethod(LoginMethod::Guest);
                    std::optional<std::string> name;
                    if (answer.NewlyCreated)
                        name =
                            "Guest" + std::to_string(Platform::RandomRange(0, GUEST_NAME_NUMBERS));
                    std::string avatar =
                        ExtensionFunctions::GetRandom(ResourceManager::SampleAvatarUrls());
                    LoadPlayer(PlayerId(), completion, answer.NewlyCreated, std::move(name),
                               std::move(avatar));
                }));
        });
}

void AuthManager::LogInWithFacebook(ErrorCompletion completion) {
    (void)completion;
}

void AuthManager::TryAutoLogIn(TaskActionPtr<bool, BackendErrorOpt> completion) {
    if (IsCanceled(completion)) return;
    if (CurrentOrLastLoginMethod() != LoginMethod::Guest) {
        // None, and also Offline, Facebook or a damaged value: nothing to log in again with,
        // and the caller must not be left waiting.
        Complete(completion, false, std::nullopt);
        return;
    }
    auto guest = MakeTask<BackendErrorOpt>([completion](BackendErrorOpt error) {
        if (error)
            Complete(completion, false, BackendErrorOpt(BackendError{error->Code, error->Message}));
        else
            Complete(completion, true, std::nullopt);
    });
    if (completion) {
        // Cancelling the caller's completion stops the login chain at its next step.
        std::weak_ptr<TaskAction<BackendErrorOpt>> weakGuest = guest;
        completion->Canceled.Add([weakGuest] {
            if (auto task = weakGuest.lock()) task->SetIsCanceled(true);
        });
    }
    LogInAsGuest(guest);
}

void AuthManager::LogOut() {
    SetPlayer(nullptr);
    SetCurrentOrLastLoginMethod(LoginMethod::None);
    // A logged-out device must not go on writing to the account it left, and its ticket
    // must not stay good on the server for a day.
    Platform::GameBackend().LogOut({});
}

void AuthManager::LoadPlayer(const std::string& playerId, ErrorCompletion completion,
                             bool newlyCreated, std::optional<std::string> recommendedName,
                             std::string avatarUrl) {
    auto state = std::make_shared<LoadState>();
    state->playerId = playerId;
    state->completion = std::move(completion);
    state->newlyCreated = newlyCreated;
    state->recommendedName = std::move(recommendedName);
    state->avatarUrl = std::move(avatarUrl);
    RunLoad(std::move(state));
}

void AuthManager::RunLoad(std::shared_ptr<LoadState> state) {
    if (IsCanceled(state->completion)) return;
    if (!ConnectivityManager::HasConnection()) {
        // The connection went away during the load: offline mode, and the login completes.
        EnterOfflineMode(state->completion);
        return;
    }
    Model::Player::GetPlayerProfile(
        state->playerId,
        MakeTask<Model::PlayerPtr, BackendErrorOpt>([state](Model::PlayerPtr profile,
                                                            BackendErrorOpt error) {
            if (IsCanceled(state->completion)) return;
            if (error || !profile) {
                // A failed read must end the login, not leave it waiting.
                if (!error)
                    error = BackendError{Platform::BackendErrorCode::ServiceError,
                                         "The profile read answered no profile"};
                Platform::LogWarning("Reading the player's profile failed: " + error->Message);
                Complete(state->completion, std::move(error));
                return;
            }
            // The server's wallet gives a new account its first coins itself.
            if (state->newlyCreated && Model::Player::ServerOwnsWallet())
                state->newlyCreated = false;
            if (state->newlyCreated) {
                profile->UpdatePlayerData(Model::PlayerData{INITIAL_COINS},
                                          [state](const BackendErrorOpt& writeError) {
                                              if (writeError) {
                                                  Complete(state->completion, writeError);
                                                  return;
                                              }
                                              state->newlyCreated = false;
                                              RunLoad(state);
                                          });
                return;
            }
            if (profile->AvatarUrl().empty() && !state->avatarUrl.empty()) {
                profile->UpdateAvatarUrl(
                    state->avatarUrl,
                    MakeTask<BackendErrorOpt>([state](BackendErrorOpt writeError) {
                        if (writeError) {
                            Complete(state->completion, std::move(writeError));
                            return;
                        }
                        state->avatarUrl.clear();
                        RunLoad(state);
                    }));
                return;
            }
            if (profile->Name().empty()) {
                if (state->nameWrites >= MAX_DISPLAY_NAME_WRITES) {
                    BackendErrorOpt last = state->lastNameError;
                    if (!last)
                        last = BackendError{Platform::BackendErrorCode::ServiceError,
                                            "The display name could not be set"};
                    Platform::LogWarning("Giving up on the display name: " + last->Message);
                    Complete(state->completion, std::move(last));
                    return;
                }
                ++state->nameWrites;
                profile->UpdatePlayerDisplayName(
                    state->recommendedName.value_or(""),
                    MakeTask<BackendErrorOpt>([state](BackendErrorOpt writeError) {
                        state->lastNameError = std::move(writeError);
                        state->recommendedName = FALLBACK_DISPLAY_NAME;
                        state->avatarUrl.clear();
                        RunLoad(state);
                    }));
                return;
            }
            SetPlayer(profile);
            Platform::Log("Logged in as " + profile->Name() + " (avatar " + profile->AvatarUrl() +
                          ", id " + profile->Id() + "), error: " + Describe(error));
            Complete(state->completion, std::nullopt);
        }));
}

void AuthManager::RequestRealtimeToken(const Platform::LoginAnswer& loginAnswer,
                                       ErrorCompletion completion) {
    SetPlayerId(loginAnswer.AccountId);
    std::string applicationId;
    try {
        applicationId = ResourceManager::BackendSettings().RealtimeAppId;
    } catch (const std::exception& e) {
        Complete(completion, BackendErrorOpt(BackendError{
                                 Platform::BackendErrorCode::InvalidRequest,
                                 std::string("No realtime application id: ") + e.what()}));
        return;
    }
    Platform::GameBackend().GetRealtimeToken(
        applicationId,
        [completion](const Platform::BackendResult<Platform::RealtimeTokenAnswer>& result) {
            if (!result.Ok()) {
                Complete(completion, result.Error);
                return;
            }
            AuthenticateWithRealtime(result.Value);
            Complete(completion, std::nullopt);
        });
}

void AuthManager::AuthenticateWithRealtime(const Platform::RealtimeTokenAnswer& tokenAnswer) {
    Platform::RealtimeAuthValues values;
    values.AuthType = Platform::RealtimeAuthType::Custom;
    values.Parameters["username"] = PlayerId();
    values.Parameters["token"] = tokenAnswer.Token;
    values.UserId = PlayerId();
    _realtimeCredentials = std::move(values);
    RealtimeCredentialsChanged.Invoke();
}

void AuthManager::ApplyRealtimeCredentials(Platform::IRealtimeClient& client) {
    if (!_realtimeCredentials) return;
    client.SetLocalNickName(_realtimeCredentials->UserId);
    client.SetAuthValues(*_realtimeCredentials);
}

void AuthManager::GetLeadersboard(
    TaskActionPtr<std::vector<Model::PlayerPtr>, BackendErrorOpt> completion,
    const std::string& statistic) {
    Platform::LeaderboardRequest request;
    request.StatisticName = statistic;
    request.StartPosition = 0;
    request.MaxResults = LEADERBOARD_SIZE;
    Platform::GameBackend().GetLeaderboard(
        request, [completion, statistic](const Platform::BackendResult<Platform::LeaderboardAnswer>& result) {
            if (!result.Ok()) {
                Complete(completion, std::vector<Model::PlayerPtr>{}, result.Error);
                return;
            }
            std::vector<Model::PlayerPtr> players;
            for (const Platform::LeaderboardEntry& entry : result.Value.Entries) {
                if (players.size() >= std::size_t(LEADERBOARD_SIZE)) break;
                auto player = std::make_shared<Model::Player>();
                player->SetId(entry.Profile.AccountId);
                player->SetName(entry.Profile.DisplayName);
                player->SetAvatarUrl(entry.Profile.AvatarUrl);
                // The ranked value is the entry's own, whatever profile fields came with it.
                Platform::StatisticsMap statistics = entry.Statistics;
                statistics[statistic] = entry.Value;
                player->SetPlayerStatics(Model::PlayerStatics::FromDict(statistics));
                players.push_back(std::move(player));
            }
            Complete(completion, std::move(players), std::nullopt);
        });
}

void AuthManager::GetLeadersboardArroundPlayer(
    TaskActionPtr<std::int32_t, BackendErrorOpt> completion) {
    Platform::LeaderboardAroundPlayerRequest request;
    request.AccountId = PlayerId();
    request.StatisticName = LEADERBOARD_STATISTIC;
    request.MaxResults = 1;
    Platform::GameBackend().GetLeaderboardAroundPlayer(
        request, [completion](const Platform::BackendResult<Platform::LeaderboardAnswer>& result) {
            if (!result.Ok()) {
                Complete(completion, std::int32_t(0), result.Error);
                return;
            }
            if (result.Value.Entries.empty()) {
                Platform::Log("Leaderboard position: the player has none yet");
                Complete(completion, std::int32_t(0), std::nullopt);
                return;
            }
            const std::int32_t position = result.Value.Entries.front().Position;
            Platform::Log("Leaderboard position: " + std::to_string(position));
            Complete(completion, position, std::nullopt);
        });
}

void AuthManager::GetFiends(
    TaskActionPtr<std::vector<Platform::FriendEntry>, BackendErrorOpt> completion) {
    Platform::FriendsRequest request;
    request.IncludeSocialFriends = true;
    Platform::GameBackend().GetFriends(
        request, [completion](const Platform::BackendResult<Platform::FriendsAnswer>& result) {
            if (!result.Ok()) {
                Complete(completion, std::vector<Platform::FriendEntry>{}, result.Error);
                return;
            }
            Complete(completion, result.Value.Friends, std::nullopt);
        });
}

void AuthManager::Awake() {
    if (!SingletonDetail::IsAlive(_instance)) {
        _instance = SelfAs<AuthManager>();
        sceneObject().DontDestroyOnLoad();
    } else if (_instance.Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
    }
}

}  // namespace Auth
