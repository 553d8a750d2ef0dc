#pragma once
// What the app makes once for online play and hands to the scenes that need it.
#include <memory>

#include "platform/engine/handle.h"
#include "platform/realtime/realtime_client.h"
#include "play/realtime_network_manager.h"

namespace Game {

struct OnlineServices {
    std::shared_ptr<Platform::IRealtimeClient> realtime;
    // Keeps `realtime` connected; empty where nobody does (a test driving the client itself).
    Engine::Handle<RealtimeNetworkManager> network;
};

}  // namespace Game
