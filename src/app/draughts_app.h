#pragma once
// The draughts program's wiring: the one place where the game adds its command-line
// options, connects the outside services (preferences, reachability, sound, logs) and
// registers its scenes. A run starts at the splash, at the scene named by --scene, or, with
// --start-match, straight in a match on this device as the offline player.
#include <memory>
#include <string>

#include "app/app.h"
#include "platform/engine/handle.h"
#include "platform/realtime/realtime_client.h"
#include "play/realtime_network_manager.h"

namespace Program {

class DraughtsApp : public App {
protected:
    void RegisterOptions(OptionParser& parser) override;
    std::string RegisterScenes(const AppContext& context) override;
    void Shutdown(const AppContext& context) override;

    // The realtime client and its manager, once RegisterScenes has made them.
    const std::shared_ptr<Platform::IRealtimeClient>& Realtime() const { return _realtime; }
    Engine::Handle<Game::RealtimeNetworkManager> Network() const { return _network; }

private:
    void ConnectServices(const AppContext& context);
    // The game server's client (or the in-process backend when asked) and the reachability
    // probe of its address.
    void ConnectBackend();
    // The persistent managers, the offline account and the match's record; the first scene.
    std::string PrepareStartMatch();
    // Reads the --import game (a PdnError's line in the message when it does not read) and
    // leaves it for the Games screen; the first scene.
    std::string PrepareImport();

    // Disconnected until the game server's address is known.
    std::shared_ptr<Platform::IRealtimeClient> _realtime =
        std::make_shared<Platform::DisconnectedRealtimeClient>();
    Engine::Handle<Game::RealtimeNetworkManager> _network;
    bool _offline = false;
    std::string _backendAddress;  // empty: the one in the backend settings asset
    bool _inProcessBackend = false;
    std::string _firstScene;  // empty: the splash
    // --start-match: the mode ("vs-computer", "vs-player"), the rule id, the local colour.
    std::string _startMatch;
    std::string _ruleId;  // empty: the stored selected rule
    bool _asWhite = false;
    bool _asGiven = false;
    std::string _position;  // --position: a FEN, empty for the variant's start
    std::string _importFile;  // --import: a PDN game to open in the Games screen's replay
};

}  // namespace Program
