#pragma once
// A message between nodes: a line "KIND FROM CLIENT" (the sender's node, the player's client
// id on its own node), then the payload.
#include <string>

#include "room_rules/room_notices.h"

namespace Server {

inline std::string NodeMessage(const char* kind, const std::string& from, RoomRules::ClientId client,
                               const std::string& payload = {}) {
    std::string message = kind;
    message.append(" ").append(from).append(" ").append(std::to_string(client)).append("\n").append(payload);
    return message;
}

}  // namespace Server
