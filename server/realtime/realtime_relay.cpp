// The realtime service across nodes. A room's match runs on the node where the room was
// made; a player connected to another node sits in it as a stand-in there, and the two
// nodes relay: the player's requests go to the room's node, the stand-in's notices come
// back and are numbered into the player's own sequence here (so a resumption on this node
// replays them like any other). A search first takes a room waiting under the same search on
// any node, so two players searching alike meet whichever node they reached.
//
// Everything here runs on the lobby strand, which owns the room rules. What goes to other
// nodes is encoded on the relay strand and what comes from them is decoded on the cluster's
// thread, so the lobby strand, which every room of the node waits on, does neither. Between
// nodes a message is a line "KIND FROM CLIENT" (the sender's node, the player's client id
// on its own node), then the payload: a request or a notice in the client's wire form.
#include <cstdio>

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

namespace {

// Searches alike share a key: the same expected properties and room size.
std::string SearchKey(const Protocol::JoinRandomRequest& search) {
    json key = {{"max", search.ExpectedMaxPlayers}, {"props", search.Expected}};
    return key.dump();
}

struct Incoming {
    std::string Kind, From;
    ClientId Client = 0;
    std::string Payload;
};

std::optional<Incoming> ReadMessage(std::string&& text) {
    const auto end = text.find('\n');
    const auto first = text.find(' ');
    const auto second = first == std::string::npos ? first : text.find(' ', first + 1);
    if (end == std::string::npos || second == std::string::npos || second > end)
        return std::nullopt;
    Incoming in{text.substr(0, first), text.substr(first + 1, second - first - 1), 0,
                text.substr(end + 1)};
    try {
        in.Client = std::stoull(text.substr(second + 1, end - second - 1));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return in;
}

}  // namespace

void RealtimeService::UseCluster(std::shared_ptr<IRealtimeCluster> cluster) {
    _cluster = std::move(cluster);
}

bool RealtimeService::RelayRequest(ClientId client, const Protocol::Request& request,
                                   std::function<void()>& done) {
    if (!_sessions.count(client)) return false;  // a stand-in: its requests are served here
    auto away = _away.find(client);
    if (away == _away.end()) {
        if (JoinElsewhere(client, request, done)) return true;
        // Only a search that may open a room looks at the other nodes; one that only joins,
        // and a player already seated here, stay local.
        const auto* search = std::get_if<Protocol::JoinRandomRequest>(&request);
        if (!search || !search->CreateIfNone || _lobby.SeatOf(client)) return false;
        _lobby.NoteRequest(client);
        // The claim is a round trip to Redis: made off the lobby strand.
        auto claim = [self = shared_from_this(), client, search = *search, done = std::move(done)] {
            std::optional<WaitingRoom> claimed =
                self->_cluster->ClaimWaitingRoom(SearchKey(search));
            net::post(self->_lobbyStrand, [self, client, search, claimed, done] {
                if (!self->_stopped) self->SearchWith(client, search, claimed);
                done();
            });
        };
        if (_accounts.OnDatabase)
            _accounts.OnDatabase(std::move(claim));
        else
            claim();
        return true;
    }
    if (std::holds_alternative<Protocol::FindFriendsRequest>(request)) return false;
    _lobby.NoteRequest(client);
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    auto lost = [weak, client, request] {
        if (auto self = weak.lock())
            net::post(self->_lobbyStrand,
                      [self, client, request] { self->Unreachable(client, request); });
    };
    SendToNode(
        away->second.Node,
        [from = _cluster->NodeId(), client, request] {
            return NodeMessage("req", from, client, Protocol::EncodeRequest(request));
        },
        lost);
    done();
    return true;
}

// The room's node cannot be reached now (Redis is down): the sender hears that its request
// went nowhere, so it can send it again rather than wait for an answer.
void RealtimeService::Unreachable(ClientId client, const Protocol::Request& request) {
    const char* why = "the room's server cannot be reached now; send it again";
    if (const auto* raised = std::get_if<Protocol::RaiseEventRequest>(&request)) {
        Deliver(
            _lobby.Notify(client, RoomRules::EventRefused{raised->Code, "roomUnreachable", why}));
    } else if (auto found = _sessions.find(client); found != _sessions.end()) {
        if (auto session = found->second.lock())
            session->Deliver(std::make_shared<const std::string>(Protocol::EncodeError({why})));
    }
}

void RealtimeService::SearchWith(ClientId client, const Protocol::JoinRandomRequest& search,
                                 std::optional<WaitingRoom> claimed) {
    if (!_sessions.count(client) || _lobby.SeatOf(client)) return;
    if (claimed && claimed->Node == _cluster->NodeId()) {
        auto room = _lobby.Room(claimed->Room);
        const bool joinable = room && room->IsOpen && _lobby.Seats(claimed->Room).size() == 1;
        _offered.erase(claimed->Room);
        if (joinable) return Deliver(_lobby.Join(client, claimed->Room));
    } else if (claimed) {
        auto who = _lobby.ParticipantOf(client);
        json join = {{"user", who->UserId},
                     {"nick", who->NickName},
                     {"props", who->CustomProperties},
                     {"room", claimed->Room}};
        _away[client] = {claimed->Node, search};
        // A join that cannot go comes back as turned down, and the search runs here.
        std::weak_ptr<RealtimeService> weak = shared_from_this();
        SendToNode(
            claimed->Node,
            [message = NodeMessage("join", _cluster->NodeId(), client, join.dump())] {
                return message;
            },
            [weak, client] {
                if (auto self = weak.lock())
                    net::post(self->_lobbyStrand, [self, client] { self->AwayTurnedDown(client); });
            });
        return;
    }
    Deliver(SearchHere(client, search));
}

// The search on this node alone; a room it opens waits for the other nodes' searches too.
RoomRules::Deliveries RealtimeService::SearchHere(ClientId client,
                                                  const Protocol::JoinRandomRequest& search) {
    RoomRules::Deliveries out = _lobby.JoinRandom(client, search.Expected, search.ExpectedMaxPlayers,
                                                  search.CreateIfNone ? &*search.CreateIfNone : nullptr);
    auto seat = _lobby.SeatOf(client);
    if (seat && _lobby.Seats(seat->Room).size() == 1) {
        const std::string key = SearchKey(search);
        _offered[seat->Room] = key;
        _cluster->OfferWaitingRoom(key, seat->Room);
        if (_homed.insert(seat->Room).second) _cluster->RoomOpened(seat->Room);
    }
    return out;
}

void RealtimeService::SendToNode(const std::string& node, std::function<std::string()> make,
                                 std::function<void()> lost) {
    net::post(_relayStrand,
              [self = shared_from_this(), node, make = std::move(make), lost = std::move(lost)] {
                  if (!self->_cluster->SendTo(node, make(), lost) && lost) lost();
              });
}

// On the cluster's thread: the payload is read here, the lobby strand takes the result.
void RealtimeService::FromNode(std::string text) {
    std::optional<Incoming> in = ReadMessage(std::move(text));
    if (!in) {
        std::fprintf(stderr, "realtime: unreadable message from another node dropped\n");
        return;
    }
    auto self = shared_from_this();
    const std::string& kind = in->Kind;
    if (kind == "notice") {
        std::string error;
        auto decoded = Protocol::DecodeServerMessage(in->Payload, error);
        auto* delivery = decoded ? std::get_if<RoomRules::Delivery>(&decoded->Message) : nullptr;
        if (!delivery) {
            std::fprintf(stderr, "realtime: unreadable relayed notice: %s\n", error.c_str());
            return;
        }
        return net::post(_lobbyStrand,
                         [self, client = in->Client, notice = std::move(delivery->Message)] {
                             if (!self->_stopped) self->AwayNotice(client, notice);
                         });
    }
    if (kind == "req") {
        auto decoded = Protocol::DecodeRequest(in->Payload);
        auto* request = std::get_if<Protocol::Request>(&decoded);
        if (!request) return;
        return net::post(_lobbyStrand, [self, from = in->From, client = in->Client,
                                        request = std::move(*request)] {
            if (!self->_stopped) self->HostRequest(from, client, request);
        });
    }
    if (kind == "join") {
        json join = json::parse(in->Payload, nullptr, false);
        RoomRules::Participant who;
        std::string room;
        bool byName = false;
        try {
            byName = join.value("byName", false);
            who.UserId = join.at("user");
            who.NickName = join.at("nick");
            who.CustomProperties = join.at("props").get<RoomRules::Properties>();
            room = join.at("room");
        } catch (const json::exception& error) {
            std::fprintf(stderr, "realtime: malformed join from another node: %s\n", error.what());
            return;
        }
        return net::post(_lobbyStrand, [self, from = in->From, client = in->Client, who, room, byName] {
            if (self->_stopped) return;
            if (byName) return self->HostJoinByName(from, client, who, room);
            self->HostJoin(from, client, who, room);
        });
    }
    if (FromNodeShared(kind, in->From, in->Client, in->Payload)) return;
    net::post(_lobbyStrand, [self, in = std::move(*in)] {
        if (self->_stopped) return;
        if (in.Kind == "gone")
            self->HostGone(in.From, in.Client);
        else if (in.Kind == "turnedDown")
            self->AwayTurnedDown(in.Client);
        else if (in.Kind == "home")
            self->_away.erase(in.Client);
    });
}

// Another node's player takes the seat its search claimed here.
void RealtimeService::HostJoin(const std::string& node, ClientId homeClient, const RoomRules::Participant& who,
                               const std::string& room) {
    auto state = _lobby.Room(room);
    _offered.erase(room);
    if (!state || !state->IsOpen || _lobby.Seats(room).size() != 1) {
        SendToNode(node, [message = NodeMessage("turnedDown", _cluster->NodeId(), homeClient)] {
            return message;
        });
        return;
    }
    const ClientId standIn = ++_lastId;
    _lobby.Connect(standIn, who.UserId, who.NickName,
                   who.CustomProperties);  // its welcome stays here
    _hosted[standIn] = Hosted{node, homeClient, {}, false};
    _hostedFor[{node, homeClient}] = standIn;
    Deliver(_lobby.Join(standIn, room));
}

void RealtimeService::HostRequest(const std::string& node, ClientId homeClient,
                                  const Protocol::Request& request) {
    auto found = _hostedFor.find({node, homeClient});
    if (found == _hostedFor.end()) return;
    Hosted& hosted = _hosted[found->second];
    hosted.Waiting.push_back(request);
    if (!hosted.Busy) HostNext(found->second);
}

// A stand-in's requests go one after the other, each once the last is taken, as a
// session's do (one may go on to the room's referee); out of its room, the stand-in goes.
void RealtimeService::HostNext(ClientId standIn) {
    auto found = _hosted.find(standIn);
    if (found == _hosted.end()) return;
    Hosted& hosted = found->second;
    if (hosted.Waiting.empty()) {
        hosted.Busy = false;
        if (!_lobby.SeatOf(standIn)) ReleaseHosted(standIn);
        return;
    }
    hosted.Busy = true;
    Protocol::Request request = std::move(hosted.Waiting.front());
    hosted.Waiting.pop_front();
    std::optional<MatchReferee::ReadMove> move;
    if (const auto* raised = std::get_if<Protocol::RaiseEventRequest>(&request);
        raised && raised->Code == MatchReferee::MOVE_CODE)
        move = MatchReferee::ReadMoveContent(raised->Content);
    Serve(standIn, request, {}, std::move(move),
          [self = shared_from_this(), standIn] { self->HostNext(standIn); });
}

// The player said goodbye, or its own node gave up waiting for it: it leaves the match.
void RealtimeService::HostGone(const std::string& node, ClientId homeClient) {
    auto found = _hostedFor.find({node, homeClient});
    if (found == _hostedFor.end()) return;
    const ClientId standIn = found->second;
    _hostedFor.erase(found);
    _hosted.erase(standIn);
    Gone(standIn);
}

// A stand-in out of its room has nothing more to do here: its player is back home.
void RealtimeService::ReleaseHosted(ClientId standIn) {
    auto found = _hosted.find(standIn);
    if (found == _hosted.end() || found->second.Busy) return;
    Hosted hosted = std::move(found->second);
    _hosted.erase(found);
    _hostedFor.erase({hosted.Node, hosted.HomeClient});
    _lobby.Disconnect(standIn);  // out of any room already: nobody is told
    SendToNode(hosted.Node, [message = NodeMessage("home", _cluster->NodeId(), hosted.HomeClient)] {
        return message;
    });
}

void RealtimeService::RelayNotice(const RoomRules::Delivery& delivery) {
    auto found = _hosted.find(delivery.To);
    if (found == _hosted.end()) return;
    SendToNode(found->second.Node,
               [from = _cluster->NodeId(), to = found->second.HomeClient, delivery] {
                   return NodeMessage("notice", from, to, Protocol::EncodeDelivery(delivery));
               });
}

void RealtimeService::AwayNotice(ClientId client, const RoomRules::Notice& notice) {
    if (!_away.count(client)) return;
    // Seated there, the player hears nothing of this node's lobby.
    if (std::holds_alternative<RoomRules::JoinedRoom>(notice)) Deliver(_lobby.PlacedElsewhere(client, true));
    Deliver(_lobby.Notify(client, notice));
    // Out of the room there: the player's next request is this node's again, and it is back
    // in this node's lobby (the other node's lobby notices for it are not passed on).
    if (std::holds_alternative<RoomRules::LeftRoom>(notice)) {
        _away.erase(client);
        Deliver(_lobby.PlacedElsewhere(client, false));
    }
}

// The room the search claimed was taken or gone by the time the player got there.
void RealtimeService::AwayTurnedDown(ClientId client) {
    auto away = _away.find(client);
    if (away == _away.end()) return;
    Protocol::JoinRandomRequest search = std::move(away->second.Search);
    const bool byName = away->second.ByName;
    _away.erase(away);
    if (!_sessions.count(client)) return;
    if (byName)
        return Deliver(_lobby.Notify(
            client, RoomRules::OperationFailed{RoomRules::Operation::Join, RoomRules::Error::RoomNotFound,
                                               "the room's server cannot be reached now; try again"}));
    Deliver(SearchHere(client, search));
}

void RealtimeService::RelayClosed(ClientId client, bool onPurpose) {
    auto away = _away.find(client);
    if (away == _away.end() || !onPurpose) return;  // a drop waits for the resume window
    SendToNode(away->second.Node,
               [message = NodeMessage("gone", _cluster->NodeId(), client)] { return message; });
    _away.erase(away);
}

// With the expiry beat: players whose resume window passed leave their rooms elsewhere,
// stand-ins out of their rooms go, rooms no longer waiting or gone are withdrawn.
void RealtimeService::RelayTick() {
    for (auto it = _away.begin(); it != _away.end();) {
        if (_lobby.Knows(it->first)) {
            ++it;
            continue;
        }
        SendToNode(it->second.Node,
                   [message = NodeMessage("gone", _cluster->NodeId(), it->first)] { return message; });
        it = _away.erase(it);
    }
    std::vector<ClientId> released;
    for (const auto& [standIn, hosted] : _hosted)
        if (!_lobby.SeatOf(standIn)) released.push_back(standIn);
    for (ClientId standIn : released) ReleaseHosted(standIn);
    for (auto it = _offered.begin(); it != _offered.end();) {
        auto room = _lobby.Room(it->first);
        if (room && room->IsOpen && _lobby.Seats(it->first).size() == 1) {
            ++it;
            continue;
        }
        _cluster->WithdrawWaitingRoom(it->second, it->first);
        it = _offered.erase(it);
    }
    for (auto it = _homed.begin(); it != _homed.end();) {
        if (_lobby.Room(*it)) {
            ++it;
            continue;
        }
        _cluster->RoomClosed(*it);
        it = _homed.erase(it);
    }
    _cluster->ReportPlayers(_sessions.size());
}

}  // namespace Server
