// The realtime service's share of a room outliving its node (docs/takeover.md). The room's
// node writes the room's record (the referee's snapshot, the room's options, each seat's
// resume token and requests taken) to Redis after every change of its match, and the
// change's notices wait until it is stored: no player can have seen a move that no record
// holds. A node that claims the room of a node that is gone sets it up again with the
// seats kept for their accounts; a player of the dead node resumes on it with its old
// resume token, one seated from this node all along is seated again at once.
#include <cstdio>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include "match_rules/match_snapshot.h"
#include "server/realtime/realtime_service.h"

#include "realtime_room_host.h"
#include "realtime_session.h"

namespace Server {

namespace net = boost::asio;
namespace Protocol = RoomRules::Protocol;
using nlohmann::json;
using RoomRules::ClientId;
using RoomRules::Clock;

namespace {

std::string OptionsText(const RoomRules::RoomState& room) {
    json players = json::array();
    for (const RoomRules::Participant& player : room.Players)
        players.push_back({{"actor", player.ActorNumber}, {"user", player.UserId}, {"nick", player.NickName}});
    return json{{"max", room.MaxPlayers},
                {"open", room.IsOpen},
                {"visible", room.IsVisible},
                {"props", room.CustomProperties},
                {"master", room.MasterActorNumber},
                {"players", players}}
        .dump();
}

struct ReadOptions {
    RoomRules::RoomOptions Options;
    int Master = 0;
    std::map<int, std::string> Nicks;
};

std::optional<ReadOptions> ReadOptionsText(const std::string& text) {
    const json read = json::parse(text, nullptr, false);
    try {
        ReadOptions out;
        out.Options.MaxPlayers = read.at("max");
        out.Options.IsOpen = read.at("open");
        out.Options.IsVisible = read.at("visible");
        out.Options.CustomProperties = read.at("props").get<RoomRules::Properties>();
        // The lobby lists a refereed room by all its properties: the game's own are two.
        for (const auto& [key, value] : out.Options.CustomProperties) out.Options.LobbyProperties.push_back(key);
        out.Master = read.at("master");
        for (const json& player : read.at("players")) out.Nicks[player.at("actor")] = player.at("nick");
        return out;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<RoomView> RealtimeService::ViewOf(RoomHost& host) const {
    if (!_cluster) return std::nullopt;
    RoomView view;
    if (host.LobbyOptions.empty())
        if (auto state = _lobby.Room(host.Room)) host.LobbyOptions = OptionsText(*state);
    view.Options = host.LobbyOptions;
    for (const auto& [client, actor] : _lobby.Seats(host.Room)) {
        SeatRecord& seat = view.Seats[actor];
        seat.Requests = _lobby.RequestsOf(client);
        if (!_hosted.count(client)) seat.Token = _lobby.ResumeTokenOf(client);
    }
    return view;
}

void RealtimeService::SaveRecord(const std::shared_ptr<RoomHost>& host) {
    const std::optional<MatchRules::Snapshot> snapshot = host->Table.Snapshot(Clock::now());
    if (!snapshot) return;
    RoomRecord record;
    record.Room = host->Room;
    record.MatchId = snapshot->MatchId;
    record.Sequence = snapshot->Sequence;
    record.Options = host->View.Options;
    const std::string match = record.MatchId + "\n" + std::to_string(record.Sequence);
    std::string seats;
    for (int i = 0; i < 2; ++i) {
        auto seat = host->View.Seats.find(snapshot->Seats[i].Actor);
        if (seat == host->View.Seats.end()) continue;
        record.Tokens[i] = seat->second.Token;
        record.Requests[i] = seat->second.Requests;
        seats.append(record.Tokens[i]).append(" ").append(std::to_string(record.Requests[i])).append("\n");
    }
    // Only a change of the match holds its notices back; the seats' counts alone (a turn's
    // other events) go along without waiting.
    const bool hold = match != host->SavedMatch;
    if (!hold && seats == host->SavedSeats) return;
    record.Snapshot = MatchRules::WriteSnapshot(*snapshot);
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    const bool queued = _cluster->SaveRoom(record, [weak, host, hold](SaveOutcome outcome) {
        if (auto self = weak.lock())
            net::post(host->Strand, [self, host, outcome, hold] { self->Saved(host, outcome, hold); });
    });
    // Redis down: the match plays on here without a record, as everything else does.
    if (!queued) return;
    host->SavedMatch = match;
    host->SavedSeats = std::move(seats);
    if (hold) host->Outbox.back().Ready = false;
}

// Room strand. The records are stored in the order they were queued (one pipe).
void RealtimeService::Saved(const std::shared_ptr<RoomHost>& host, SaveOutcome outcome, bool held) {
    if (held)
        for (RoomHost::Pending& pending : host->Outbox)
            if (!pending.Ready) {
                pending.Ready = true;
                break;
            }
    // Written again at the next change.
    if (outcome == SaveOutcome::Failed) host->SavedMatch.clear();
    if (outcome == SaveOutcome::Fenced && !host->Fenced) {
        host->Fenced = true;
        host->Clock.cancel();
        net::post(_lobbyStrand, [self = shared_from_this(), host] { self->LoseRoom(host); });
    }
    SendReady(host);
}

void RealtimeService::LoseRoom(const std::shared_ptr<RoomHost>& host) {
    std::fprintf(stderr, "realtime: room %s is another node's now; its players here go there\n",
                 host->Room.c_str());
    for (const auto& [client, actor] : _lobby.Seats(host->Room)) {
        auto session = _sessions.find(client);
        if (session != _sessions.end()) {
            if (auto live = session->second.lock()) live->Cut();
            _sessions.erase(session);
        }
        _hosted.erase(client);
        _lobby.Disconnect(client);  // nothing of it goes out: the room is played elsewhere
    }
    _sessionCount = _sessions.size();
    auto found = _hosts.find(host->Room);
    if (found != _hosts.end() && found->second == host) _hosts.erase(found);
    _homed.erase(host->Room);
}

void RealtimeService::AdoptRoom(const RoomRecord& record) {
    std::string error;
    std::optional<MatchRules::Snapshot> snapshot = MatchRules::ReadSnapshot(record.Snapshot, &error);
    auto drop = [&](const std::string& why) {
        std::fprintf(stderr, "realtime: room %s not taken over: %s\n", record.Room.c_str(), why.c_str());
        _cluster->ForgetRoom(record.Room);
    };
    if (!snapshot) return drop(error);
    using MatchRules::StakeState;
    if (snapshot->Stakes == StakeState::Settled || snapshot->Stakes == StakeState::Refused)
        return drop("its match is over and its coins have moved");
    std::optional<ReadOptions> options = ReadOptionsText(record.Options);
    if (!options) return drop("its options do not read");
    if (_lobby.Room(record.Room)) return;  // taken over already
    const Clock::time_point now = Clock::now();
    std::vector<RoomRules::AdoptedSeat> seats;
    for (int i = 0; i < 2; ++i) {
        RoomRules::AdoptedSeat seat;
        seat.Who.ActorNumber = snapshot->Seats[i].Actor;
        seat.Who.UserId = snapshot->Seats[i].Account;
        seat.Who.NickName = options->Nicks[seat.Who.ActorNumber];
        seat.ResumeToken = record.Tokens[i];
        seat.RequestsReceived = record.Requests[i];
        // A player of this node who played the room from here sits in it here now.
        const std::optional<ClientId> own = _lobby.ClientOf(seat.Who.UserId);
        if (own && _away.count(*own)) {
            seat.Client = *own;
            _away.erase(*own);
        } else {
            seat.Client = ++_lastId;
        }
        seats.push_back(std::move(seat));
    }
    if (!_lobby.Adopt(record.Room, options->Options, options->Master, seats, now))
        return drop("a room of that name or one of its players is busy here");
    _homed.insert(record.Room);
    std::shared_ptr<RoomHost> host = HostOf(record.Room);
    if (!host) return drop("it is not a refereed room here");
    RoomView view = *ViewOf(*host);
    // Until a player resumes, its seat keeps the other node's token and count.
    for (int i = 0; i < 2; ++i)
        if (!record.Tokens[i].empty()) view.Seats[snapshot->Seats[i].Actor] = {record.Tokens[i], record.Requests[i]};
    net::post(host->Strand, [self = shared_from_this(), host, snapshot = *snapshot, view = std::move(view), now]() mutable {
        host->View = std::move(view);
        MatchReferee::TableWork work;
        std::string error;
        if (!host->Table.Restore(snapshot, now, work, &error))
            std::fprintf(stderr, "realtime: room %s: its match does not restore: %s\n", host->Room.c_str(),
                         error.c_str());
        self->ArmClock(host);
        self->Release(host, std::move(work), host->Table.Idle(), {});
    });
    std::fprintf(stderr, "realtime: room %s goes on here (match %s, %zu moves)\n", record.Room.c_str(),
                 record.MatchId.c_str(), snapshot->History.size());
}

void RealtimeService::ResumeAcrossNodes(const std::shared_ptr<RealtimeSession>& session,
                                        const Protocol::ResumeRequest& request, HelloDone done,
                                        Clock::time_point until) {
    using TokenRoom = IRealtimeCluster::TokenRoom;
    auto ask = [self = shared_from_this(), session, request, done = std::move(done), until]() mutable {
        const TokenRoom where = self->_cluster->ClaimRoomOfToken(request.ResumeToken);
        net::post(self->_lobbyStrand, [self, session, request, done = std::move(done), until, where]() mutable {
            if (self->_stopped) return done(Protocol::Refusal{"ServerStopping", "the server is stopping"});
            if (self->ResumeHere(session, request, done)) return;
            // The room's node may be dead with its heartbeat not lapsed yet: ask again.
            const bool worth = where == TokenRoom::HomeAlive || where == TokenRoom::Here || where == TokenRoom::Claimed;
            if (!worth || Clock::now() >= until)
                return done(Protocol::Refusal{"ResumeFailed", "the seat is no longer kept; connect again"});
            auto timer = std::make_shared<net::steady_timer>(self->_lobbyStrand, std::chrono::milliseconds(100));
            timer->async_wait([self, timer, session, request, done = std::move(done), until](boost::system::error_code) mutable {
                self->ResumeAcrossNodes(session, request, std::move(done), until);
            });
        });
    };
    if (_accounts.OnDatabase)
        _accounts.OnDatabase(std::move(ask));
    else
        ask();
}

// The records are stored already (every change waits for its own); the heartbeat goes now,
// so the other nodes claim the rooms at their next beat, and the players are told to resume.
void RealtimeService::HandOverRooms() {
    if (_hosts.empty()) return;
    _cluster->HandOver();
    for (const auto& [room, host] : _hosts)
        for (const auto& [client, actor] : _lobby.Seats(room)) {
            auto session = _sessions.find(client);
            if (session == _sessions.end()) continue;
            if (auto live = session->second.lock())
                live->CloseAfter({}, boost::beast::websocket::close_code::service_restart, "reconnect");
        }
}

}  // namespace Server
