#include "platform/realtime/realtime_client.h"

namespace Platform {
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

}  // namespace Platform
