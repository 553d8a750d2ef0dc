#pragma once
// Offers the offline player to log in once the game server can be reached again: a game
// started while no server answered would otherwise stay offline for good. The offer says
// plainly that the offline coins are not carried over (the account keeps its own). "Log in"
// logs the offline player out and opens the login screen with the guest login stored, so
// it logs in at once; "Not now" keeps playing offline. Asked at most once per visit of the
// menu, when the server is seen again and nothing else (a dialog, a starting game) is up.
// Main thread only.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace Engine {
class SceneObject;
}

namespace MainMenu {

class ServerBackOffer : public Engine::Component {
public:
    static constexpr const char* TITLE = "The game server is back";
    static constexpr const char* MESSAGE =
        "Log in to play online? Your offline coins are not carried over: your account has "
        "coins of its own.";
    static constexpr const char* NOT_NOW = "Not now";
    static constexpr const char* LOG_IN = "Log in";

    // `loadingScreen`: the menu's, up while a game is starting.
    explicit ServerBackOffer(Engine::Handle<Engine::SceneObject> loadingScreen = {})
        : _loadingScreen(std::move(loadingScreen)) {}

    bool Offered() const { return _offered; }
    // What "Log in" does.
    static void LogInToTheServer();

protected:
    void Update() override;

private:
    Engine::Handle<Engine::SceneObject> _loadingScreen;
    bool _offered = false;
};

}  // namespace MainMenu
