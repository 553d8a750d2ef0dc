#include "platform/realtime/realtime_client.h"

namespace Platform {
namespace {

std::shared_ptr<IRealtimeClient>& Current() {
    static std::shared_ptr<IRealtimeClient> client = std::make_shared<DisconnectedRealtimeClient>();
    return client;
}

}  // namespace

const char* RealtimeDisconnectCauseName(RealtimeDisconnectCause cause) {
    switch (cause) {
    case RealtimeDisconnectCause::None: return "None";
    case RealtimeDisconnectCause::DisconnectByClientLogic: return "DisconnectByClientLogic";
    case RealtimeDisconnectCause::ExceptionOnConnect: return "ExceptionOnConnect";
    case RealtimeDisconnectCause::InvalidAuthentication: return "InvalidAuthentication";
    case RealtimeDisconnectCause::AuthenticationTicketExpired:
        return "AuthenticationTicketExpired";
    case RealtimeDisconnectCause::InvalidGameVersion: return "InvalidGameVersion";
    case RealtimeDisconnectCause::DisconnectByServerLogic: return "DisconnectByServerLogic";
    case RealtimeDisconnectCause::ClientTimeout: return "ClientTimeout";
    }
    return "Unknown";
}

void SetRealtimeClient(std::shared_ptr<IRealtimeClient> client) {
    Current() = client ? std::move(client) : std::make_shared<DisconnectedRealtimeClient>();
}

IRealtimeClient& RealtimeClient() {
    return *Current();
}

std::shared_ptr<IRealtimeClient> SharedRealtimeClient() {
    return Current();
}

}  // namespace Platform
