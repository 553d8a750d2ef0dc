// The lobby across nodes. On every beat of the lobby's timer a node publishes its listed rooms
// (each with the time it first listed it) and reads the other live nodes'; its lobby then
// shows the oldest of them all, so a player sees the same list and the same waiting players
// whichever node it reached. A listed room of another node is joined by name through the
// stand-in relay (realtime_relay.cpp).
//
// One session per account across nodes: a connect claims the account's session in Redis, and
// the node that held it puts its session out (SessionReplaced); a seat it held passes to a
// stand-in for the new session, which hears of it as a joinedRoom.
//
// All on the lobby strand but FromNodeShared (the cluster's thread) and the Redis calls
// (the database's threads).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <tuple>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "server/realtime/realtime_service.h"

#include "node_message.h"
#include "realtime_session.h"

namespace Server {

namespace net = boost::asio;
namespace Protocol = RoomRules::Protocol;
using nlohmann::json;
using RoomRules::ClientId;
using RoomRules::LobbyRoom;

namespace {

std::int64_t WallMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string EncodeRooms(const std::vector<LobbyRoom>& rooms, const std::map<std::string, std::int64_t>& since) {
    json list = json::array();
    for (const LobbyRoom& room : rooms)
        list.push_back({{"name", room.Name},
                        {"players", room.PlayerCount},
                        {"max", room.MaxPlayers},
                        {"props", room.CustomProperties},
                        {"since", since.at(room.Name)}});
    return list.dump();
}

// Another node's list; what does not read is left out (and said once per reading).
void DecodeRooms(const NodeRooms& from, std::size_t most, std::vector<RealtimeService::OtherRoom>& into) {
    json list = json::parse(from.Text, nullptr, false);
    if (!list.is_array()) {
        std::fprintf(stderr, "realtime: unreadable room list of node %s dropped\n", from.Node.c_str());
        return;
    }
    std::size_t taken = 0;
    for (const json& entry : list) {
        if (taken == most) break;
        try {
            RealtimeService::OtherRoom room;
            room.Node = from.Node;
            room.Since = entry.at("since").get<std::int64_t>();
            room.Room.Name = entry.at("name").get<std::string>();
            room.Room.PlayerCount = entry.at("players").get<int>();
            room.Room.MaxPlayers = entry.at("max").get<int>();
            room.Room.CustomProperties = entry.at("props").get<RoomRules::Properties>();
            into.push_back(std::move(room));
            ++taken;
        } catch (const json::exception& error) {
            std::fprintf(stderr, "realtime: a room of node %s dropped: %s\n", from.Node.c_str(), error.what());
        }
    }
}

std::optional<RoomRules::Error> ErrorNamed(const std::string& name) {
    using RoomRules::Error;
    for (Error error : {Error::NoRandomMatchFound, Error::RoomFull, Error::RoomClosed, Error::RoomNotFound,
                        Error::RoomNameTaken, Error::InvalidOperation, Error::InvalidArgument})
        if (name == RoomRules::ErrorName(error)) return error;
    return std::nullopt;
}

}  // namespace

// --- The room list ---------------------------------------------------------------------------

void RealtimeService::ShareLobby() {
    const std::int64_t now = WallMillis();
    const std::vector<LobbyRoom> own = _lobby.ListedRooms();
    std::map<std::string, std::int64_t> since;
    for (const LobbyRoom& room : own) {
        auto found = _listedSince.find(room.Name);
        since[room.Name] = found == _listedSince.end() ? now : found->second;
    }
    _listedSince = std::move(since);
    // The last exchange is still out (Redis is slow): the others' rooms as last read.
    if (_sharing) return ShowMerged();
    _sharing = true;
    auto exchange = [self = shared_from_this(), text = EncodeRooms(own, _listedSince),
                     most = _lobby.GetLimits().MaxListedRooms] {
        std::optional<std::vector<NodeRooms>> others = self->_cluster->ShareRooms(text);
        std::vector<OtherRoom> read;
        for (const NodeRooms& node : others ? *others : std::vector<NodeRooms>{}) DecodeRooms(node, most, read);
        net::post(self->_lobbyStrand, [self, read = std::move(read)]() mutable {
            self->_sharing = false;
            if (self->_stopped) return;
            // Without an answer the other nodes' rooms go: they could not be joined either.
            self->_otherRooms = std::move(read);
            self->_otherRoomNode.clear();
            for (const OtherRoom& room : self->_otherRooms) self->_otherRoomNode[room.Room.Name] = room.Node;
            self->ShowMerged();
        });
    };
    if (_accounts.OnDatabase)
        _accounts.OnDatabase(std::move(exchange));
    else
        exchange();
}

// Oldest first over every node (ties by node, then name, so that all nodes agree); a name
// this node has itself is its own room.
void RealtimeService::ShowMerged() {
    using Ranked = std::tuple<std::int64_t, const std::string*, const LobbyRoom*>;
    const std::vector<LobbyRoom> own = _lobby.ListedRooms();
    std::vector<Ranked> ranked;
    for (const LobbyRoom& room : own) {
        auto since = _listedSince.find(room.Name);
        ranked.emplace_back(since == _listedSince.end() ? WallMillis() : since->second, &_cluster->NodeId(), &room);
    }
    for (const OtherRoom& room : _otherRooms)
        if (!_lobby.RoomProperties(room.Room.Name)) ranked.emplace_back(room.Since, &room.Node, &room.Room);
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return std::tie(std::get<0>(a), *std::get<1>(a), std::get<2>(a)->Name) <
               std::tie(std::get<0>(b), *std::get<1>(b), std::get<2>(b)->Name);
    });
    std::vector<LobbyRoom> merged;
    for (const Ranked& entry : ranked) {
        if (merged.size() == _lobby.GetLimits().MaxListedRooms) break;
        merged.push_back(*std::get<2>(entry));
    }
    Broadcast(_lobby.FlushLobbyUpdates(&merged));
}

// --- Joining another node's room by name ---------------------------------------------------

bool RealtimeService::JoinElsewhere(ClientId client, const Protocol::Request& request,
                                    std::function<void()>& done) {
    const auto* join = std::get_if<Protocol::JoinRoomRequest>(&request);
    if (!join || _lobby.SeatOf(client) || _lobby.RoomProperties(join->Name)) return false;
    auto there = _otherRoomNode.find(join->Name);
    if (there == _otherRoomNode.end()) return false;
    _lobby.NoteRequest(client);
    auto who = _lobby.ParticipantOf(client);
    json message = {{"user", who->UserId},
                    {"nick", who->NickName},
                    {"props", who->CustomProperties},
                    {"room", join->Name},
                    {"byName", true}};
    Away away;
    away.Node = there->second;
    away.ByName = true;
    _away[client] = std::move(away);
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    SendToNode(
        there->second,
        [text = NodeMessage("join", _cluster->NodeId(), client, message.dump())] { return text; },
        [weak, client] {
            if (auto self = weak.lock())
                net::post(self->_lobbyStrand, [self, client] { self->AwayTurnedDown(client); });
        });
    done();
    return true;
}

// The room's own rules decide, as for a player of this node; a refusal goes back with its reason.
void RealtimeService::HostJoinByName(const std::string& node, ClientId homeClient,
                                     const RoomRules::Participant& who, const std::string& room) {
    const ClientId standIn = ++_lastId;
    _lobby.Connect(standIn, who.UserId, who.NickName, who.CustomProperties);  // its welcome stays here
    RoomRules::Deliveries out = _lobby.Join(standIn, room);
    for (const RoomRules::Delivery& delivery : out) {
        const auto* failed = std::get_if<RoomRules::OperationFailed>(&delivery.Message);
        if (!failed || delivery.To != standIn) continue;
        _lobby.Disconnect(standIn);
        json why = {{"error", RoomRules::ErrorName(failed->Code)}, {"message", failed->Message}};
        SendToNode(node, [text = NodeMessage("refusedJoin", _cluster->NodeId(), homeClient, why.dump())] {
            return text;
        });
        return;
    }
    _hosted[standIn] = Hosted{node, homeClient, {}, false};
    _hostedFor[{node, homeClient}] = standIn;
    Deliver(std::move(out));
}

// --- One session per account ------------------------------------------------------------------

void RealtimeService::ReplaceElsewhere(const std::string& node, ClientId client, const std::string& account) {
    SendToNode(node, [text = NodeMessage("replace", _cluster->NodeId(), client, account)] { return text; });
}

// The account connected to `node` as homeClient: its session here ends, and a seat it holds
// here is the new session's, through a stand-in.
void RealtimeService::ReplacedHere(const std::string& node, ClientId homeClient, const std::string& account) {
    const std::optional<ClientId> held = _lobby.ClientOf(account);
    if (!held || _hosted.count(*held)) return;  // a stand-in is its own node's business
    if (auto found = _sessions.find(*held); found != _sessions.end()) {
        if (auto old = found->second.lock()) old->Replaced();
        _sessions.erase(found);
        _sessionCount = _sessions.size();
    }
    if (auto away = _away.find(*held); away != _away.end()) {
        // Seated on a third node: that node's stand-in now answers to the new session. On the
        // new session's own node, its connect has taken the stand-in's seat already.
        const std::string roomNode = away->second.Node;
        _away.erase(away);
        if (roomNode != node)
            SendToNode(roomNode, [text = NodeMessage("reseat", _cluster->NodeId(), *held,
                                                     node + " " + std::to_string(homeClient))] { return text; });
        Deliver(_lobby.Disconnect(*held));
        return;
    }
    if (!_lobby.SeatOf(*held)) return Deliver(_lobby.Disconnect(*held));
    const ClientId standIn = ++_lastId;
    RoomRules::Deliveries out = _lobby.Connect(standIn, account, "", {});  // takes over the record and seat
    _hosted[standIn] = Hosted{node, homeClient, {}, false};
    _hostedFor[{node, homeClient}] = standIn;
    for (const RoomRules::Delivery& delivery : out)
        if (std::holds_alternative<RoomRules::JoinedRoom>(delivery.Message))
            SendToNode(node, [from = _cluster->NodeId(), homeClient, delivery] {
                return NodeMessage("seated", from, homeClient, Protocol::EncodeDelivery(delivery));
            });
}

// The player's old node handed its stand-in here over to a new session on `node`.
void RealtimeService::Reseat(const std::string& from, ClientId oldClient, const std::string& node, ClientId client) {
    auto found = _hostedFor.find({from, oldClient});
    if (found == _hostedFor.end()) return;
    const ClientId standIn = found->second;
    _hostedFor.erase(found);
    _hostedFor[{node, client}] = standIn;
    _hosted[standIn].Node = node;
    _hosted[standIn].HomeClient = client;
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(standIn);
    if (!seat) return;
    RoomRules::JoinedRoom joined;
    joined.Room = *_lobby.Room(seat->Room);
    joined.ActorNumber = seat->ActorNumber;
    SendToNode(node, [from = _cluster->NodeId(), client, delivery = RoomRules::Delivery{standIn, 0, joined}] {
        return NodeMessage("seated", from, client, Protocol::EncodeDelivery(delivery));
    });
}

// A seat on another node is this client's now; one that sits somewhere already lets it go.
void RealtimeService::SeatedElsewhere(const std::string& node, ClientId client, RoomRules::JoinedRoom joined) {
    if (!_lobby.Knows(client) || _lobby.SeatOf(client) || _away.count(client)) {
        SendToNode(node, [text = NodeMessage("gone", _cluster->NodeId(), client)] { return text; });
        return;
    }
    Away away;
    away.Node = node;
    _away[client] = std::move(away);
    Deliver(_lobby.PlacedElsewhere(client, true));
    Deliver(_lobby.Notify(client, std::move(joined)));
}

void RealtimeService::TakenOverHere(ClientId held, ClientId client) {
    if (auto found = _hosted.find(held); found != _hosted.end()) {
        _hostedFor.erase({found->second.Node, found->second.HomeClient});
        _hosted.erase(found);
    }
    auto away = _away.find(held);
    if (away == _away.end()) return;
    const std::string node = away->second.Node;
    _away.erase(away);  // until that node answers with the seat
    SendToNode(node, [text = NodeMessage("reseat", _cluster->NodeId(), held,
                                         _cluster->NodeId() + " " + std::to_string(client))] { return text; });
}

bool RealtimeService::FromNodeShared(const std::string& kind, const std::string& from, ClientId client,
                                     std::string& payload) {
    auto self = shared_from_this();
    auto onLobby = [&](auto step) {
        net::post(_lobbyStrand, [self, step = std::move(step)]() mutable {
            if (!self->_stopped) step();
        });
    };
    if (kind == "replace") {
        onLobby([self, from, client, account = std::move(payload)] { self->ReplacedHere(from, client, account); });
    } else if (kind == "reseat") {
        const auto cut = payload.find(' ');
        ClientId newClient = 0;
        try {
            newClient = std::stoull(payload.substr(cut == std::string::npos ? payload.size() : cut + 1));
        } catch (const std::exception&) {
            std::fprintf(stderr, "realtime: malformed reseat from node %s dropped\n", from.c_str());
            return true;
        }
        onLobby([self, from, client, node = payload.substr(0, cut), newClient] {
            self->Reseat(from, client, node, newClient);
        });
    } else if (kind == "seated") {
        std::string error;
        auto decoded = Protocol::DecodeServerMessage(payload, error);
        auto* delivery = decoded ? std::get_if<RoomRules::Delivery>(&decoded->Message) : nullptr;
        auto* joined = delivery ? std::get_if<RoomRules::JoinedRoom>(&delivery->Message) : nullptr;
        if (!joined) {
            std::fprintf(stderr, "realtime: unreadable seat from node %s dropped: %s\n", from.c_str(), error.c_str());
            return true;
        }
        onLobby([self, from, client, joined = std::move(*joined)]() mutable {
            self->SeatedElsewhere(from, client, std::move(joined));
        });
    } else if (kind == "refusedJoin") {
        json why = json::parse(payload, nullptr, false);
        RoomRules::OperationFailed failed{RoomRules::Operation::Join, RoomRules::Error::RoomNotFound,
                                          "the room was not found"};
        if (why.is_object()) {
            failed.Code = ErrorNamed(why.value("error", "")).value_or(failed.Code);
            failed.Message = why.value("message", failed.Message);
        }
        onLobby([self, client, failed = std::move(failed)] {
            if (!self->_away.count(client)) return;
            self->_away.erase(client);
            self->Deliver(self->_lobby.Notify(client, failed));
        });
    } else {
        return false;
    }
    return true;
}

}  // namespace Server
