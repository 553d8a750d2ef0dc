#pragma once
// The owner of the player's login: who the current player is, the account id of the last
// device login, and the login events that the rest of the game listens to. One persistent
// instance; a copy in a later scene destroys its own object. The current player, the events
// and every operation are class-level, so they are reachable without the instance (and a
// backend answer that arrives after the manager is gone still finds its way).
//
// Setting Player raises LoggedIn when it goes from none to a player and LoggedOut when it
// goes from a player to none; replacing one player by another raises nothing.
//
// The guest login chain: device login (or offline mode) -> realtime token -> LoadPlayer,
// which reads the profile and fixes up a new account (coins, avatar, display name), one
// re-read after each write. Every chain ends by invoking its completion once (unless it was
// cancelled): a failed read or write completes with its error and sets no player; a load
// that finds the connection gone enters offline mode and completes with no error.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/login_method.h"
#include "account/player.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_records.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/realtime/realtime_client.h"
#include "shell/event.h"
#include "shell/task_action.h"

namespace Auth {

// Errors of the backend reach the login's callers as this value.
using BackendError = Platform::BackendError;
using BackendErrorOpt = Model::BackendErrorOpt;

class AuthManager : public Engine::Component {
public:
    // The coins of a new account and of the offline player.
    static constexpr std::int32_t INITIAL_COINS = 1000;
    static constexpr const char* OFFLINE_ID = "Offline";
    // The built-in avatar of the offline player.
    static constexpr const char* OFFLINE_AVATAR_URL = "local/0";
    // A new account is named "Guest{n}" with n drawn from [0, GUEST_NAME_NUMBERS).
    static constexpr std::int32_t GUEST_NAME_NUMBERS = 50000;
    // The name tried when the display-name write did not take.
    static constexpr const char* FALLBACK_DISPLAY_NAME = "Guest";
    // Display-name writes per load (the recommended name, then the fallback); once they are
    // used up the load completes with the last write's error.
    static constexpr int MAX_DISPLAY_NAME_WRITES = 3;
    static constexpr const char* LEADERBOARD_STATISTIC = "Experience";
    static constexpr std::int32_t LEADERBOARD_SIZE = 100;

    using ErrorCompletion = TaskActionPtr<BackendErrorOpt>;

    // Empty before the first AuthManager and once it is destroyed.
    static Engine::Handle<AuthManager> Instance();

    static const Model::PlayerPtr& Player() { return _player; }
    static void SetPlayer(Model::PlayerPtr player);

    // The account id of the last successful device login; set by the token step, never
    // cleared (not even by LogOut).
    static const std::string& PlayerId() { return _playerId; }
    static void SetPlayerId(std::string id) { _playerId = std::move(id); }

    // Straight to and from the preference store; an absent key reads as None.
    static LoginMethod CurrentOrLastLoginMethod();
    static void SetCurrentOrLastLoginMethod(LoginMethod method);

    // The backend title id, read from the backend settings asset at each call.
    static std::string TitleId();

    // Where the device login gets the device's identifier from; the program hands in
    // Platform::DeviceId of its data folder. Null (the default) gives one random identifier
    // per run, so each run is a new guest.
    static void SetDeviceIdSource(std::function<std::string()> source);

    // A new offline player: id and name "Offline", no avatar, INITIAL_COINS, zero
    // statistics. Nothing of it is kept between entries into offline mode.
    static Model::PlayerPtr CreateOfflinePlayer();

    // Logins ------------------------------------------------------------------------------
    // Guest login by device id, or offline mode (no connectivity, or the device login failed:
    // stored Offline, the offline player, no error). Then the token step and LoadPlayer.
    static void LogInAsGuest(ErrorCompletion completion);
    // The social login is not offered yet: accepts the completion and does nothing at all
    // (kept, idle, for the login screen's social button).
    static void LogInWithFacebook(ErrorCompletion completion);
    // Guest stored: LogInAsGuest, then (true, none) or (false, the error). Anything else
    // completes with (false, none) at once.
    static void TryAutoLogIn(TaskActionPtr<bool, BackendErrorOpt> completion);
    // Player to none, stored method None, the backend session forgotten.
    static void LogOut();

    // Reads the profile of `playerId`, gives a new account its coins, then the avatar when
    // the profile has none, then a display name when it has none (re-reading after each
    // write), and sets the final profile as Player. No recommended name sends an empty one
    // (which the backend refuses), after which the fallback name is tried.
    static void LoadPlayer(const std::string& playerId, ErrorCompletion completion,
                           bool newlyCreated, std::optional<std::string> recommendedName,
                           std::string avatarUrl);
    // Stores PlayerId, asks for the realtime token and keeps the credentials it gives.
    static void RequestRealtimeToken(const Platform::LoginAnswer& loginAnswer,
                                     ErrorCompletion completion);
    // Keeps custom credentials {"username": PlayerId, "token": token}, user id PlayerId, and
    // fires RealtimeCredentialsChanged; nothing is connected here.
    static void AuthenticateWithRealtime(const Platform::RealtimeTokenAnswer& tokenAnswer);

    // The last token step's credentials; like PlayerId, a log-out keeps them. This class
    // holds no realtime client: the one who holds it applies them.
    static const std::optional<Platform::RealtimeAuthValues>& RealtimeCredentials() {
        return _realtimeCredentials;
    }
    // Nickname and credentials of the last token step onto `client`; nothing without them.
    static void ApplyRealtimeCredentials(Platform::IRealtimeClient& client);
    static inline Event<> RealtimeCredentialsChanged;

    // Queries -----------------------------------------------------------------------------
    // The best LEADERBOARD_SIZE players by `statistic` ("Experience", or a variant's
    // "Rating_<id>", whose value each player's statistics then hold), best first; empty with
    // the error on failure.
    static void GetLeadersboard(
        TaskActionPtr<std::vector<Model::PlayerPtr>, BackendErrorOpt> completion,
        const std::string& statistic = LEADERBOARD_STATISTIC);
    // The player's own position (0 = best). An answer without an entry reports 0 and no
    // error; a failure reports 0 and the error.
    static void GetLeadersboardArroundPlayer(
        TaskActionPtr<std::int32_t, BackendErrorOpt> completion);
    // The friends list as the backend answers it; empty with the error on failure.
    static void GetFiends(
        TaskActionPtr<std::vector<Platform::FriendEntry>, BackendErrorOpt> completion);

    static inline Event<> LoggedIn;
    static inline Event<> LoggedOut;
    // For the social login; nothing raises it yet.
    static inline Event<> ConnectedToFacebook;

protected:
    void Awake() override;

private:
    struct LoadState;
    static void RunLoad(std::shared_ptr<LoadState> state);
    static void EnterOfflineMode(const ErrorCompletion& completion);
    static std::string DeviceIdForLogin();

    static inline Engine::Handle<AuthManager> _instance;
    static inline Model::PlayerPtr _player;
    static inline std::string _playerId;
    static inline std::optional<Platform::RealtimeAuthValues> _realtimeCredentials;
    static inline std::function<std::string()> _deviceIdSource;
};

}  // namespace Auth
