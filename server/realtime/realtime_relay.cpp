// The realtime service across nodes. A room's match runs on the node where the room was
// made; a player connected to another node sits in it as a stand-in there, and the two
// nodes relay: the player's requests go to the room's node, the stand-in's notices come
// back and are numbered into the player's own sequence here (so a resumption on this node
// replays them like any other). A search first takes a room waiting under the same search on
// any node, so two players searching alike meet whichever node they reached.
//
// Everything here runs on the lobby strand; asking the cluster for a waiting room goes to
// the database's threads, as it waits on the network.
//
// Between nodes a message is one JSON object: "k" its kind, "from" the sender, "c" the
// player's client id on its own node.
#include <cstdio>

#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "server/realtime/realtime_service.h"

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

std::string Message(const char* kind, const std::string& from, ClientId client, json extra = json::object()) {
    extra["k"] = kind;
    extra["from"] = from;
    extra["c"] = client;
    return extra.dump();
}

}  // namespace

void RealtimeService::UseCluster(std::shared_ptr<IRealtimeCluster> cluster) {
    _cluster = std::move(cluster);
}

bool RealtimeService::RelayRequest(ClientId client, const Protocol::Request& request, std::function<void()>& done) {
    const auto* search = std::get_if<Protocol::JoinRandomRequest>(&request);
    if (!_sessions.count(client)) return false;
    auto away = _away.find(client);
    if (away == _away.end()) {
        // Only a search that may open a room looks at the other nodes; one that only joins,
        // and a player already seated here, stay local.
        if (!search || !search->CreateIfNone || _lobby.SeatOf(client)) return false;
        SearchAcrossNodes(client, *search, std::move(done));
        return true;
    }
    if (std::holds_alternative<Protocol::FindFriendsRequest>(request)) return false;
    _lobby.NoteRequest(client);
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    auto lost = [weak, client, request] {
        if (auto self = weak.lock())
            net::post(self->_lobbyStrand, [self, client, request] { self->Unreachable(client, request); });
    };
    if (!_cluster->SendTo(away->second.Node,
                          Message("req", _cluster->NodeId(), client, {{"r", Protocol::EncodeRequest(request)}}), lost))
        Unreachable(client, request);
    done();
    return true;
}

// The room's node cannot be reached now (Redis is down): the sender hears that its request
// went nowhere, so it can send it again rather than wait for an answer.
void RealtimeService::Unreachable(ClientId client, const Protocol::Request& request) {
    const char* why = "the room's server cannot be reached now; send it again";
    if (const auto* raised = std::get_if<Protocol::RaiseEventRequest>(&request))
        return Deliver(_lobby.Notify(client, RoomRules::EventRefused{raised->Code, "roomUnreachable", why}));
    if (auto found = _sessions.find(client); found != _sessions.end())
        if (auto session = found->second.lock())
            session->Deliver(std::make_shared<const std::string>(Protocol::EncodeError({why})));
}

void RealtimeService::SearchAcrossNodes(ClientId client, const Protocol::JoinRandomRequest& search,
                                        std::function<void()> done) {
    auto ask = [self = shared_from_this(), client, search, done = std::move(done)]() mutable {
        std::optional<WaitingRoom> claimed = self->_cluster->ClaimWaitingRoom(SearchKey(search));
        net::post(self->_lobbyStrand, [self, client, search, claimed = std::move(claimed), done = std::move(done)] {
            self->Searched(client, search, claimed);
            done();
        });
    };
    if (_accounts.OnDatabase)
        _accounts.OnDatabase(std::move(ask));
    else
        ask();
}

void RealtimeService::Searched(ClientId client, const Protocol::JoinRandomRequest& search,
                               std::optional<WaitingRoom> claimed) {
    if (_stopped || !_sessions.count(client)) return;
    _lobby.NoteRequest(client);
    RoomRules::Deliveries out;
    if (claimed && claimed->Node == _cluster->NodeId()) {
        auto room = _lobby.Room(claimed->Room);
        const bool joinable = room && room->IsOpen && _lobby.Seats(claimed->Room).size() == 1;
        if (joinable) out = _lobby.Join(client, claimed->Room);
        _offered.erase(claimed->Room);
        if (!joinable) claimed.reset();
    } else if (claimed) {
        auto who = _lobby.ParticipantOf(client);
        json extra = {{"user", who->UserId}, {"nick", who->NickName},
                      {"props", who->CustomProperties}, {"room", claimed->Room}};
        if (_cluster->SendTo(claimed->Node, Message("join", _cluster->NodeId(), client, extra)))
            _away[client] = {claimed->Node, search};
        else
            claimed.reset();
    }
    if (!claimed) out = SearchHere(client, search);
    Deliver(std::move(out));
}

// The search on this node alone; a room it opens waits for the other nodes' searches too.
RoomRules::Deliveries RealtimeService::SearchHere(ClientId client, const Protocol::JoinRandomRequest& search) {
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

void RealtimeService::FromNode(std::string text) {
    net::post(_lobbyStrand, [self = shared_from_this(), text = std::move(text)] {
        if (self->_stopped) return;
        json message = json::parse(text, nullptr, false);
        if (!message.is_object() || !message.contains("k") || !message.contains("c")) {
            std::fprintf(stderr, "realtime: unreadable message from another node dropped\n");
            return;
        }
        try {
            const std::string kind = message["k"];
            const std::string from = message.value("from", "");
            const ClientId client = message["c"];
            if (kind == "join") {
                RoomRules::Participant who;
                who.UserId = message["user"];
                who.NickName = message["nick"];
                who.CustomProperties = message["props"].get<RoomRules::Properties>();
                self->HostJoin(from, client, who, message["room"]);
            } else if (kind == "req") {
                self->HostRequest(from, client, message["r"]);
            } else if (kind == "gone") {
                self->HostGone(from, client);
            } else if (kind == "notice") {
                self->AwayNotice(client, message["d"]);
            } else if (kind == "turnedDown") {
                self->AwayTurnedDown(client);
            } else if (kind == "home") {
                self->_away.erase(client);
            }
        } catch (const json::exception& error) {
            std::fprintf(stderr, "realtime: malformed message from another node: %s\n", error.what());
        }
    });
}

// Another node's player takes the seat its search claimed here.
void RealtimeService::HostJoin(const std::string& node, ClientId homeClient, const RoomRules::Participant& who,
                               const std::string& room) {
    auto state = _lobby.Room(room);
    _offered.erase(room);
    if (!state || !state->IsOpen || _lobby.Seats(room).size() != 1) {
        _cluster->SendTo(node, Message("turnedDown", _cluster->NodeId(), homeClient));
        return;
    }
    const ClientId standIn = ++_lastId;
    _lobby.Connect(standIn, who.UserId, who.NickName, who.CustomProperties);  // its welcome stays here
    _hosted[standIn] = Hosted{node, homeClient, {}, false};
    _hostedFor[{node, homeClient}] = standIn;
    Deliver(_lobby.Join(standIn, room));
}

void RealtimeService::HostRequest(const std::string& node, ClientId homeClient, const std::string& text) {
    auto found = _hostedFor.find({node, homeClient});
    if (found == _hostedFor.end()) return;
    auto decoded = Protocol::DecodeRequest(text);
    const auto* request = std::get_if<Protocol::Request>(&decoded);
    if (!request) return;
    Hosted& hosted = _hosted[found->second];
    hosted.Waiting.push_back(*request);
    if (!hosted.Busy) HostNext(found->second);
}

// A stand-in's requests go one after the other, each once the last is taken, as a
// session's do (one may go on to the room's referee).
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
    Serve(standIn, request, {}, std::nullopt, [self = shared_from_this(), standIn] { self->HostNext(standIn); });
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
    const Hosted hosted = std::move(found->second);
    _hosted.erase(found);
    _hostedFor.erase({hosted.Node, hosted.HomeClient});
    _lobby.Disconnect(standIn);  // out of any room already: nobody is told
    _cluster->SendTo(hosted.Node, Message("home", _cluster->NodeId(), hosted.HomeClient));
}

void RealtimeService::RelayNotice(const RoomRules::Delivery& delivery) {
    auto found = _hosted.find(delivery.To);
    if (found == _hosted.end()) return;
    _cluster->SendTo(found->second.Node, Message("notice", _cluster->NodeId(), found->second.HomeClient,
                                                 {{"d", Protocol::EncodeDelivery(delivery)}}));
}

void RealtimeService::AwayNotice(ClientId client, const std::string& text) {
    std::string error;
    auto decoded = Protocol::DecodeServerMessage(text, error);
    const auto* delivery = decoded ? std::get_if<RoomRules::Delivery>(&decoded->Message) : nullptr;
    if (!delivery) {
        std::fprintf(stderr, "realtime: unreadable relayed notice: %s\n", error.c_str());
        return;
    }
    if (!_away.count(client)) return;
    Deliver(_lobby.Notify(client, delivery->Message));
    // Out of the room there: the player's next request is this node's again.
    if (std::holds_alternative<RoomRules::LeftRoom>(delivery->Message)) _away.erase(client);
}

// The room the search claimed was taken or gone by the time the player got there.
void RealtimeService::AwayTurnedDown(ClientId client) {
    auto away = _away.find(client);
    if (away == _away.end()) return;
    Protocol::JoinRandomRequest search = std::move(away->second.Search);
    _away.erase(away);
    if (!_sessions.count(client)) return;
    Deliver(SearchHere(client, search));
}

void RealtimeService::RelayClosed(ClientId client, bool onPurpose) {
    auto away = _away.find(client);
    if (away == _away.end() || !onPurpose) return;  // a drop waits for the resume window
    _cluster->SendTo(away->second.Node, Message("gone", _cluster->NodeId(), client));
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
        _cluster->SendTo(it->second.Node, Message("gone", _cluster->NodeId(), it->first));
        it = _away.erase(it);
    }
    std::vector<ClientId> released;
    for (const auto& [standIn, hosted] : _hosted)
        if (!hosted.Busy && !_lobby.SeatOf(standIn)) released.push_back(standIn);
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
