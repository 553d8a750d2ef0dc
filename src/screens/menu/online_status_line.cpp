#include "screens/menu/online_status_line.h"

#include "account/auth_manager.h"
#include "platform/widgets/text.h"
#include "play/realtime_network_manager.h"

namespace MainMenu {

std::string OnlineStatusLine::CurrentLine() {
    if (Auth::AuthManager::CurrentOrLastLoginMethod() == Auth::LoginMethod::Offline)
        return OFFLINE_PLAYER_LINE;
    using State = Game::RealtimeNetworkManager::ConnectionState;
    if (Game::RealtimeNetworkManager::Connected()) return CONNECTED_LINE;
    switch (Game::RealtimeNetworkManager::State()) {
        case State::Connecting:
            return CONNECTING_LINE;
        case State::Offline:
            // Logged in, the connection's start delay still running.
            if (Auth::AuthManager::Player() && !Game::RealtimeNetworkManager::Initialized())
                return CONNECTING_LINE;
            return UNREACHABLE_LINE;
        case State::Connected:
        case State::Down:
            break;
    }
    return UNREACHABLE_LINE;
}

void OnlineStatusLine::Update() {
    if (!_line) return;
    std::string line = CurrentLine();
    if (_line->text != line) _line->text = std::move(line);
}

}  // namespace MainMenu
