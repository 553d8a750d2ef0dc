#include "platform/realtime/realtime_client.h"

namespace Platform {
namespace {

std::shared_ptr<IRealtimeClient>& Current() {
    static std::shared_ptr<IRealtimeClient> client = std::make_shared<DisconnectedRealtimeClient>();
    return client;
}

}  // namespace

void SetRealtimeClient(std::shared_ptr<IRealtimeClient> client) {
    Current() = client ? std::move(client) : std::make_shared<DisconnectedRealtimeClient>();
}

IRealtimeClient& RealtimeClient() {
    return *Current();
}

}  // namespace Platform
