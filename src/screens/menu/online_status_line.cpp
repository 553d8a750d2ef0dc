#include "screens/menu/online_status_line.h"

#include "account/auth_manager.h"
#include "platform/widgets/text.h"
#include "play/realtime_network_manager.h"

namespace MainMenu {

std::string OnlineStatusLine::CurrentLine() const {
    if (Auth::AuthManager::CurrentOrLastLoginMethod() == Auth::LoginMethod::Offline)
        return OFFLINE_PLAYER_LINE;
    using State = Game::RealtimeNetworkManager::ConnectionState;
    if (_online.realtime && _online.realtime->IsConnected()) return CONNECTED_LINE;
    const Game::RealtimeNetworkManager* network = _online.network.Get();
    switch (network ? network->State() : State::Offline) {
        case State::Connecting:
            return CONNECTING_LINE;
        case State::Offline:
            // Logged in, the connection's start delay still running.
            if (Auth::AuthManager::Player() && !(network && network->Initialized()))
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
