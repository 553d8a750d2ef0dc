#pragma once
// The realtime service's wire form (JSON text frames, docs/realtime-protocol.md): requests
// from a client and the room rules' notices to it, both ways, so the server and the game's
// WebSocket client share one reading of every message. Decoding is strict: wrong types,
// out-of-range numbers and unknown operations are errors with a message, never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "room_rules/room_notices.h"

namespace RoomRules::Protocol {

struct ConnectRequest {
    std::string GameVersion;
    std::string UserId;
    std::string Token;  // a secret: never logged
    std::string NickName;
    Properties CustomProperties;
};
struct ResumeRequest {
    std::string GameVersion;
    std::string UserId;
    std::string Token;
    std::string ResumeToken;
    std::uint64_t LastSequence = 0;
};
struct SetPropertiesRequest {
    Properties CustomProperties;
};
struct JoinRandomRequest {
    Properties Expected;
    int ExpectedMaxPlayers = 0;
    std::optional<RoomOptions> CreateIfNone;  // no room matches: create this one instead
};
struct CreateRoomRequest {
    std::string Name;
    RoomOptions Options;
};
struct JoinRoomRequest {
    std::string Name;
};
struct LeaveRoomRequest {};
struct SetRoomOpenRequest {
    bool IsOpen = true;
};
struct RaiseEventRequest {
    std::uint8_t Code = 0;
    EventContent Content;
};
struct FindFriendsRequest {
    std::vector<std::string> UserIds;
};
struct DisconnectRequest {};

using Request = std::variant<ConnectRequest, ResumeRequest, SetPropertiesRequest, JoinRandomRequest,
                             CreateRoomRequest, JoinRoomRequest, LeaveRoomRequest, SetRoomOpenRequest,
                             RaiseEventRequest, FindFriendsRequest, DisconnectRequest>;

// A refusal of a connection (the last message before the service closes it).
struct Refusal {
    std::string Cause;  // "InvalidAuthentication", "AuthenticationTicketExpired", "InvalidGameVersion", ...
    std::string Message;
};
// A complaint about one message (the connection stays unless they repeat).
struct ProtocolError {
    std::string Message;
};

std::string EncodeRequest(const Request& request);
// Either the request or what is wrong with the text.
std::variant<Request, ProtocolError> DecodeRequest(const std::string& text);

std::string EncodeDelivery(const Delivery& delivery);
std::string EncodeRefusal(const Refusal& refusal);
std::string EncodeError(const ProtocolError& error);

// What a client reads: a notice with its sequence number, a refusal or an error.
struct ServerMessage {
    std::variant<Delivery, Refusal, ProtocolError> Message;
};
std::optional<ServerMessage> DecodeServerMessage(const std::string& text, std::string& error);

}  // namespace RoomRules::Protocol
