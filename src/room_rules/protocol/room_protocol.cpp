#include "room_rules/protocol/room_protocol.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace RoomRules::Protocol {
namespace {

using nlohmann::json;

// A message that does not have the documented shape.
struct Malformed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const json* Member(const json& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string Text(const json& object, const char* key, bool required = false) {
    const json* value = Member(object, key);
    if (!value) {
        if (required) throw Malformed(std::string("\"") + key + "\" is missing");
        return {};
    }
    if (!value->is_string()) throw Malformed(std::string("\"") + key + "\" must be a text");
    return value->get<std::string>();
}

std::int64_t Integer(const json& object, const char* key, std::int64_t low, std::int64_t high,
                     std::int64_t fallback, bool required = false) {
    const json* value = Member(object, key);
    if (!value) {
        if (required) throw Malformed(std::string("\"") + key + "\" is missing");
        return fallback;
    }
    if (!value->is_number_integer()) throw Malformed(std::string("\"") + key + "\" must be an integer");
    if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(high))
        throw Malformed(std::string("\"") + key + "\" is out of range");
    const std::int64_t number = value->get<std::int64_t>();
    if (number < low || number > high) throw Malformed(std::string("\"") + key + "\" is out of range");
    return number;
}

bool Flag(const json& object, const char* key, bool fallback) {
    const json* value = Member(object, key);
    if (!value) return fallback;
    if (!value->is_boolean()) throw Malformed(std::string("\"") + key + "\" must be true or false");
    return value->get<bool>();
}

Properties PropertiesOf(const json& object, const char* key) {
    Properties properties;
    const json* value = Member(object, key);
    if (!value) return properties;
    if (!value->is_object()) throw Malformed(std::string("\"") + key + "\" must be an object of texts");
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (!it.value().is_string())
            throw Malformed(std::string("\"") + key + "\" must be an object of texts");
        properties[it.key()] = it.value().get<std::string>();
    }
    return properties;
}

std::vector<std::string> Texts(const json& object, const char* key) {
    std::vector<std::string> texts;
    const json* value = Member(object, key);
    if (!value) return texts;
    if (!value->is_array()) throw Malformed(std::string("\"") + key + "\" must be an array of texts");
    for (const json& item : *value) {
        if (!item.is_string()) throw Malformed(std::string("\"") + key + "\" must be an array of texts");
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

json ContentJson(const EventContent& content) {
    if (const auto* text = std::get_if<std::string>(&content)) return *text;
    if (const auto* number = std::get_if<std::int32_t>(&content)) return *number;
    return nullptr;
}

EventContent ContentOf(const json& object) {
    const json* value = Member(object, "content");
    if (!value) return std::monostate{};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) {
        return static_cast<std::int32_t>(Integer(object, "content", std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), 0));
    }
    throw Malformed("\"content\" must be a text, a 32-bit integer or null");
}

Balances BalancesOf(const json& object) {
    Balances balances;
    const json* value = Member(object, "balances");
    if (!value) return balances;
    if (!value->is_object()) throw Malformed("\"balances\" must be an object of integers");
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (!it.value().is_number_integer()) throw Malformed("\"balances\" must be an object of integers");
        balances[it.key()] = it.value().get<std::int64_t>();
    }
    return balances;
}

json ParticipantJson(const Participant& participant) {
    return {{"actorNumber", participant.ActorNumber},
            {"userId", participant.UserId},
            {"nickName", participant.NickName},
            {"properties", participant.CustomProperties}};
}

Participant ParticipantOf(const json& object) {
    if (!object.is_object()) throw Malformed("a participant must be an object");
    Participant participant;
    participant.ActorNumber = static_cast<int>(Integer(object, "actorNumber", 0, std::numeric_limits<int>::max(), 0, true));
    participant.UserId = Text(object, "userId");
    participant.NickName = Text(object, "nickName");
    participant.CustomProperties = PropertiesOf(object, "properties");
    return participant;
}

json LobbyRoomJson(const LobbyRoom& room) {
    return {{"name", room.Name},
            {"playerCount", room.PlayerCount},
            {"maxPlayers", room.MaxPlayers},
            {"properties", room.CustomProperties}};
}

LobbyRoom LobbyRoomOf(const json& object) {
    if (!object.is_object()) throw Malformed("a listed room must be an object");
    LobbyRoom room;
    room.Name = Text(object, "name", true);
    room.PlayerCount = static_cast<int>(Integer(object, "playerCount", 0, std::numeric_limits<int>::max(), 0));
    room.MaxPlayers = static_cast<int>(Integer(object, "maxPlayers", 0, std::numeric_limits<int>::max(), 0));
    room.CustomProperties = PropertiesOf(object, "properties");
    return room;
}

const json& Array(const json& object, const char* key) {
    static const json empty = json::array();
    const json* value = Member(object, key);
    if (!value) return empty;
    if (!value->is_array()) throw Malformed(std::string("\"") + key + "\" must be an array");
    return *value;
}

struct NoticeWriter {
    json& out;
    void operator()(const Welcome& n) {
        out["type"] = "welcome";
        out["userId"] = n.UserId;
        out["resumeToken"] = n.ResumeToken;
    }
    void operator()(const JoinedLobby&) { out["type"] = "joinedLobby"; }
    void operator()(const RoomList& n) {
        out["type"] = "roomList";
        out["rooms"] = json::array();
        for (const LobbyRoom& room : n.Rooms) out["rooms"].push_back(LobbyRoomJson(room));
    }
    void operator()(const RoomListUpdate& n) {
        out["type"] = "roomListUpdate";
        out["changed"] = json::array();
        for (const LobbyRoom& room : n.Changed) out["changed"].push_back(LobbyRoomJson(room));
        out["removed"] = n.Removed;
    }
    void operator()(const JoinedRoom& n) {
        out["type"] = "joinedRoom";
        json room = {{"name", n.Room.Name},
                     {"maxPlayers", n.Room.MaxPlayers},
                     {"isOpen", n.Room.IsOpen},
                     {"isVisible", n.Room.IsVisible},
                     {"properties", n.Room.CustomProperties},
                     {"masterActorNumber", n.Room.MasterActorNumber},
                     {"players", json::array()}};
        for (const Participant& player : n.Room.Players) room["players"].push_back(ParticipantJson(player));
        out["room"] = std::move(room);
        out["actorNumber"] = n.ActorNumber;
        out["created"] = n.Created;
    }
    void operator()(const OperationFailed& n) {
        out["type"] = "operationFailed";
        out["operation"] = OperationName(n.Which);
        out["error"] = ErrorName(n.Code);
        out["message"] = n.Message;
    }
    void operator()(const LeftRoom&) { out["type"] = "leftRoom"; }
    void operator()(const PlayerEntered& n) {
        out["type"] = "playerEntered";
        out["player"] = ParticipantJson(n.Player);
    }
    void operator()(const PlayerLeft& n) {
        out["type"] = "playerLeft";
        out["actorNumber"] = n.ActorNumber;
    }
    void operator()(const MasterSwitched& n) {
        out["type"] = "masterSwitched";
        out["actorNumber"] = n.ActorNumber;
    }
    void operator()(const RoomOpenChanged& n) {
        out["type"] = "roomOpenChanged";
        out["isOpen"] = n.IsOpen;
    }
    void operator()(const PropertiesChanged& n) {
        out["type"] = "propertiesChanged";
        out["actorNumber"] = n.ActorNumber;
        out["properties"] = n.Changed;
    }
    void operator()(const EventRaised& n) {
        out["type"] = "event";
        out["code"] = n.Code;
        out["content"] = ContentJson(n.Content);
        out["sender"] = n.Sender;
    }
    void operator()(const FriendList& n) {
        out["type"] = "friendList";
        out["friends"] = json::array();
        for (const FriendInfo& info : n.Friends)
            out["friends"].push_back({{"userId", info.UserId}, {"isOnline", info.IsOnline}, {"room", info.Room}});
    }
    void operator()(const Resumed& n) {
        out["type"] = "resumed";
        out["lastSequence"] = n.LastSequence;
        out["requestsReceived"] = n.RequestsReceived;
    }
    void operator()(const EventRefused& n) {
        out["type"] = "eventRefused";
        out["code"] = n.Code;
        out["reason"] = n.Reason;
        out["message"] = n.Message;
    }
    void operator()(const MatchStarted& n) {
        out["type"] = "matchStarted";
        out["matchId"] = n.MatchId;
        out["blackActor"] = n.BlackActor;
        out["whiteActor"] = n.WhiteActor;
        out["stake"] = n.Stake;
        out["turnMillis"] = n.TurnMillis;
        out["graceMillis"] = n.GraceMillis;
        out["balances"] = n.Balances;
    }
    void operator()(const MatchResult& n) {
        out["type"] = "matchResult";
        out["matchId"] = n.MatchId;
        out["winner"] = n.Winner;
        out["winnerUserId"] = n.WinnerUserId;
        out["reason"] = n.Reason;
        out["detail"] = n.Detail;
        out["coinsMoved"] = n.CoinsMoved;
        out["balances"] = n.Balances;
    }
};

template <class Enum, class Namer>
Enum EnumOf(const std::string& name, Enum first, Enum last, Namer namer) {
    for (int value = static_cast<int>(first); value <= static_cast<int>(last); ++value)
        if (name == namer(static_cast<Enum>(value))) return static_cast<Enum>(value);
    throw Malformed("unknown name \"" + name + "\"");
}

constexpr std::int64_t MOST = std::numeric_limits<std::int64_t>::max();
constexpr int MOST_ACTOR = std::numeric_limits<int>::max();

JoinedRoom JoinedRoomOf(const json& m) {
    const json* roomJson = Member(m, "room");
    if (!roomJson || !roomJson->is_object()) throw Malformed("\"room\" must be an object");
    const json& r = *roomJson;
    JoinedRoom joined;
    joined.Room.Name = Text(r, "name", true);
    joined.Room.MaxPlayers = static_cast<int>(Integer(r, "maxPlayers", 0, std::numeric_limits<int>::max(), 0));
    joined.Room.IsOpen = Flag(r, "isOpen", true);
    joined.Room.IsVisible = Flag(r, "isVisible", true);
    joined.Room.CustomProperties = PropertiesOf(r, "properties");
    joined.Room.MasterActorNumber = static_cast<int>(Integer(r, "masterActorNumber", 0, std::numeric_limits<int>::max(), 0));
    for (const json& player : Array(r, "players")) joined.Room.Players.push_back(ParticipantOf(player));
    joined.ActorNumber = static_cast<int>(Integer(m, "actorNumber", 1, std::numeric_limits<int>::max(), 0, true));
    joined.Created = Flag(m, "created", false);
    return joined;
}

FriendList FriendListOf(const json& m) {
    FriendList list;
    for (const json& entry : Array(m, "friends")) {
        if (!entry.is_object()) throw Malformed("a friend entry must be an object");
        list.Friends.push_back({Text(entry, "userId"), Flag(entry, "isOnline", false), Text(entry, "room")});
    }
    return list;
}

MatchStarted MatchStartedOf(const json& m) {
    MatchStarted started;
    started.MatchId = Text(m, "matchId", true);
    started.BlackActor = static_cast<int>(Integer(m, "blackActor", 0, MOST_ACTOR, 0, true));
    started.WhiteActor = static_cast<int>(Integer(m, "whiteActor", 0, MOST_ACTOR, 0, true));
    started.Stake = Integer(m, "stake", 0, MOST, 0);
    started.TurnMillis = Integer(m, "turnMillis", 0, MOST, 0);
    started.GraceMillis = Integer(m, "graceMillis", 0, MOST, 0);
    started.Balances = BalancesOf(m);
    return started;
}

MatchResult MatchResultOf(const json& m) {
    MatchResult result;
    result.MatchId = Text(m, "matchId", true);
    result.Winner = static_cast<int>(Integer(m, "winner", 0, MOST_ACTOR, 0));
    result.WinnerUserId = Text(m, "winnerUserId");
    result.Reason = Text(m, "reason", true);
    result.Detail = Text(m, "detail");
    result.CoinsMoved = Integer(m, "coinsMoved", 0, MOST, 0);
    result.Balances = BalancesOf(m);
    return result;
}

Notice NoticeOf(const std::string& type, const json& m) {
    if (type == "welcome") return Welcome{Text(m, "userId"), Text(m, "resumeToken")};
    if (type == "joinedLobby") return JoinedLobby{};
    if (type == "roomList") {
        RoomList list;
        for (const json& room : Array(m, "rooms")) list.Rooms.push_back(LobbyRoomOf(room));
        return list;
    }
    if (type == "roomListUpdate") {
        RoomListUpdate update;
        for (const json& room : Array(m, "changed")) update.Changed.push_back(LobbyRoomOf(room));
        update.Removed = Texts(m, "removed");
        return update;
    }
    if (type == "joinedRoom") return JoinedRoomOf(m);
    if (type == "operationFailed") {
        OperationFailed failed;
        failed.Which = EnumOf(Text(m, "operation"), Operation::JoinRandom, Operation::RaiseEvent, OperationName);
        failed.Code = EnumOf(Text(m, "error"), Error::None, Error::InvalidArgument, ErrorName);
        failed.Message = Text(m, "message");
        return failed;
    }
    if (type == "leftRoom") return LeftRoom{};
    if (type == "playerEntered") {
        const json* player = Member(m, "player");
        if (!player) throw Malformed("\"player\" is missing");
        return PlayerEntered{ParticipantOf(*player)};
    }
    const auto actor = [&] { return static_cast<int>(Integer(m, "actorNumber", 0, std::numeric_limits<int>::max(), 0, true)); };
    if (type == "playerLeft") return PlayerLeft{actor()};
    if (type == "masterSwitched") return MasterSwitched{actor()};
    if (type == "roomOpenChanged") return RoomOpenChanged{Flag(m, "isOpen", true)};
    if (type == "propertiesChanged") return PropertiesChanged{actor(), PropertiesOf(m, "properties")};
    if (type == "event") {
        EventRaised event;
        event.Code = static_cast<std::uint8_t>(Integer(m, "code", 0, 255, 0, true));
        event.Content = ContentOf(m);
        event.Sender = static_cast<int>(Integer(m, "sender", 0, std::numeric_limits<int>::max(), 0, true));
        return event;
    }
    if (type == "friendList") return FriendListOf(m);
    if (type == "eventRefused")
        return EventRefused{static_cast<std::uint8_t>(Integer(m, "code", 0, 255, 0, true)), Text(m, "reason"),
                            Text(m, "message")};
    if (type == "matchStarted") return MatchStartedOf(m);
    if (type == "matchResult") return MatchResultOf(m);
    if (type == "resumed")
        return Resumed{static_cast<std::uint64_t>(Integer(m, "lastSequence", 0, std::numeric_limits<std::int64_t>::max(), 0)),
                       static_cast<std::uint64_t>(Integer(m, "requestsReceived", 0, std::numeric_limits<std::int64_t>::max(), 0))};
    throw Malformed("unknown message type \"" + type + "\"");
}

struct RequestWriter {
    json& out;
    void operator()(const ConnectRequest& r) {
        out = {{"op", "connect"}, {"gameVersion", r.GameVersion}, {"userId", r.UserId},
               {"token", r.Token}, {"nickName", r.NickName}, {"properties", r.CustomProperties}};
    }
    void operator()(const ResumeRequest& r) {
        out = {{"op", "resume"}, {"gameVersion", r.GameVersion}, {"userId", r.UserId}, {"token", r.Token},
               {"resumeToken", r.ResumeToken}, {"lastSequence", r.LastSequence}};
    }
    void operator()(const SetPropertiesRequest& r) {
        out = {{"op", "setProperties"}, {"properties", r.CustomProperties}};
    }
    static json OptionsJson(const RoomOptions& o) {
        return {{"maxPlayers", o.MaxPlayers}, {"isVisible", o.IsVisible}, {"isOpen", o.IsOpen},
                {"properties", o.CustomProperties}, {"lobbyProperties", o.LobbyProperties}};
    }
    void operator()(const JoinRandomRequest& r) {
        out = {{"op", "joinRandom"}, {"expectedProperties", r.Expected}, {"expectedMaxPlayers", r.ExpectedMaxPlayers}};
        if (r.CreateIfNone) out["createIfNone"] = OptionsJson(*r.CreateIfNone);
    }
    void operator()(const CreateRoomRequest& r) {
        out = {{"op", "createRoom"}, {"name", r.Name}};
        out.update(OptionsJson(r.Options));
    }
    void operator()(const JoinRoomRequest& r) { out = {{"op", "joinRoom"}, {"name", r.Name}}; }
    void operator()(const LeaveRoomRequest&) { out = {{"op", "leaveRoom"}}; }
    void operator()(const SetRoomOpenRequest& r) { out = {{"op", "setRoomOpen"}, {"isOpen", r.IsOpen}}; }
    void operator()(const RaiseEventRequest& r) {
        out = {{"op", "raiseEvent"}, {"code", r.Code}, {"content", ContentJson(r.Content)}};
    }
    void operator()(const FindFriendsRequest& r) { out = {{"op", "findFriends"}, {"userIds", r.UserIds}}; }
    void operator()(const DisconnectRequest&) { out = {{"op", "disconnect"}}; }
};

RoomOptions RoomOptionsOf(const json& m) {
    RoomOptions options;
    options.MaxPlayers = static_cast<int>(Integer(m, "maxPlayers", 0, 1 << 20, 0));
    options.IsVisible = Flag(m, "isVisible", true);
    options.IsOpen = Flag(m, "isOpen", true);
    options.CustomProperties = PropertiesOf(m, "properties");
    options.LobbyProperties = Texts(m, "lobbyProperties");
    return options;
}

Request RequestOf(const json& m) {
    const std::string op = Text(m, "op", true);
    if (op == "connect")
        return ConnectRequest{Text(m, "gameVersion"), Text(m, "userId"), Text(m, "token"),
                              Text(m, "nickName"), PropertiesOf(m, "properties")};
    if (op == "resume")
        return ResumeRequest{Text(m, "gameVersion"), Text(m, "userId"), Text(m, "token"), Text(m, "resumeToken"),
                             static_cast<std::uint64_t>(Integer(m, "lastSequence", 0, std::numeric_limits<std::int64_t>::max(), 0))};
    if (op == "setProperties") return SetPropertiesRequest{PropertiesOf(m, "properties")};
    if (op == "joinRandom") {
        JoinRandomRequest request{PropertiesOf(m, "expectedProperties"),
                                  static_cast<int>(Integer(m, "expectedMaxPlayers", 0, 1 << 20, 0)),
                                  std::nullopt};
        if (const json* create = Member(m, "createIfNone")) {
            if (!create->is_object()) throw Malformed("\"createIfNone\" must be an object");
            request.CreateIfNone = RoomOptionsOf(*create);
        }
        return request;
    }
    if (op == "createRoom") return CreateRoomRequest{Text(m, "name"), RoomOptionsOf(m)};
    if (op == "joinRoom") return JoinRoomRequest{Text(m, "name", true)};
    if (op == "leaveRoom") return LeaveRoomRequest{};
    if (op == "setRoomOpen") {
        if (!Member(m, "isOpen")) throw Malformed("\"isOpen\" is missing");
        return SetRoomOpenRequest{Flag(m, "isOpen", true)};
    }
    if (op == "raiseEvent")
        return RaiseEventRequest{static_cast<std::uint8_t>(Integer(m, "code", 0, 255, 0, true)), ContentOf(m)};
    if (op == "findFriends") return FindFriendsRequest{Texts(m, "userIds")};
    if (op == "disconnect") return DisconnectRequest{};
    throw Malformed("unknown operation \"" + op + "\"");
}

}  // namespace

std::string EncodeRequest(const Request& request) {
    json out;
    std::visit(RequestWriter{out}, request);
    return out.dump();
}

std::variant<Request, ProtocolError> DecodeRequest(const std::string& text) {
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded()) return ProtocolError{"the message is not JSON"};
    if (!message.is_object()) return ProtocolError{"the message must be a JSON object"};
    try {
        return RequestOf(message);
    } catch (const Malformed& error) {
        return ProtocolError{error.what()};
    } catch (const json::exception& error) {
        return ProtocolError{error.what()};
    }
}

std::string EncodeDelivery(const Delivery& delivery) {
    json out = json::object();
    std::visit(NoticeWriter{out}, delivery.Message);
    out["seq"] = delivery.Sequence;
    // Texts from clients may hold invalid UTF-8; replace rather than fail the whole message.
    return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string EncodeRefusal(const Refusal& refusal) {
    return json{{"type", "refused"}, {"cause", refusal.Cause}, {"message", refusal.Message}}.dump();
}

std::string EncodeError(const ProtocolError& error) {
    return json{{"type", "error"}, {"message", error.Message}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<ServerMessage> DecodeServerMessage(const std::string& text, std::string& error) {
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    try {
        const std::string type = Text(message, "type", true);
        if (type == "refused") return ServerMessage{Refusal{Text(message, "cause"), Text(message, "message")}};
        if (type == "error") return ServerMessage{ProtocolError{Text(message, "message")}};
        Delivery delivery;
        delivery.Sequence = static_cast<std::uint64_t>(
            Integer(message, "seq", 0, std::numeric_limits<std::int64_t>::max(), 0));
        delivery.Message = NoticeOf(type, message);
        return ServerMessage{std::move(delivery)};
    } catch (const Malformed& e) {
        error = e.what();
    } catch (const json::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

}  // namespace RoomRules::Protocol
