#pragma once
// The line under the online button's caption: what a tap on it will meet. Stakes against
// real players while the realtime service is connected; otherwise that the game is
// connecting, that the server is out of reach (it is reconnected by itself), or that an
// offline player has to log in first. Polled each frame, so it follows the connection
// without listening to it. Main thread only.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "play/online_services.h"

namespace Engine {
class Text;
}

namespace MainMenu {

class OnlineStatusLine : public Engine::Component {
public:
    static constexpr const char* CONNECTED_LINE = "Stake coins against real players";
    static constexpr const char* CONNECTING_LINE = "Connecting to the server...";
    static constexpr const char* UNREACHABLE_LINE = "Offline: server unreachable";
    static constexpr const char* OFFLINE_PLAYER_LINE = "Offline: log in to play online";

    OnlineStatusLine(Engine::Handle<Engine::Text> line, Game::OnlineServices online)
        : _line(std::move(line)), _online(std::move(online)) {}

    // The line for the login and the connection as they are now.
    std::string CurrentLine() const;

protected:
    void Start() override { Update(); }
    void Update() override;

private:
    Engine::Handle<Engine::Text> _line;
    Game::OnlineServices _online;
};

}  // namespace MainMenu
