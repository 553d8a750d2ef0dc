#pragma once
// The owner of the player's login: who the current player is, the account id of the last
// device login, and the login events that the rest of the game listens to. One persistent
// instance; a copy in a later scene destroys its own object. The current player and the
// events are class-level, so they are reachable without the instance.
//
// Setting Player raises LoggedIn when it goes from none to a player and LoggedOut when it
// goes from a player to none; replacing one player by another raises nothing.
// Main thread only.
#include <cstdint>
#include <string>

#include "account/login_method.h"
#include "account/player.h"
#include "platform/backend/backend_error.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "shell/event.h"

namespace Auth {

// Errors of the backend reach the login's callers as this value.
using BackendError = Platform::BackendError;

class AuthManager : public Engine::Component {
public:
    // The coins of a new account and of the offline player.
    static constexpr std::int32_t INITIAL_COINS = 1000;
    static constexpr const char* OFFLINE_ID = "Offline";

    // Empty before the first AuthManager and once it is destroyed.
    static Engine::Handle<AuthManager> Instance();

    static const Model::PlayerPtr& Player() { return _player; }
    static void SetPlayer(Model::PlayerPtr player);

    // The account id of the last successful device login; set by the login, never cleared.
    static const std::string& PlayerId() { return _playerId; }
    static void SetPlayerId(std::string id) { _playerId = std::move(id); }

    // Straight to and from the preference store; an absent key reads as None.
    static LoginMethod CurrentOrLastLoginMethod();
    static void SetCurrentOrLastLoginMethod(LoginMethod method);

    // The backend title id, read from the backend settings asset at each call.
    static std::string TitleId();

    // A new offline player: id and name "Offline", no avatar, INITIAL_COINS, zero
    // statistics. Nothing of it is kept between entries into offline mode.
    static Model::PlayerPtr CreateOfflinePlayer();

    static inline Event<> LoggedIn;
    static inline Event<> LoggedOut;
    // For the social login; nothing raises it yet.
    static inline Event<> ConnectedToFacebook;

protected:
    void Awake() override;

private:
    static inline Engine::Handle<AuthManager> _instance;
    static inline Model::PlayerPtr _player;
    static inline std::string _playerId;
};

}  // namespace Auth
