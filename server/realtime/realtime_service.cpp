#include "server/realtime/realtime_service.h"

#include <cstdio>
#include <vector>

#include <boost/asio/post.hpp>

#include "realtime_room_host.h"
#include "realtime_session.h"

namespace Server {

namespace net = boost::asio;
namespace Protocol = RoomRules::Protocol;
using MatchReferee::TableReferee;
using MatchReferee::TableWork;
using RoomRules::Clock;

namespace {

RoomRules::Limits LimitsOf(const RealtimeSettings& settings) {
    RoomRules::Limits limits;
    limits.ResumeWindow = settings.ResumeWindow;
    limits.BatchLobbyUpdates = true;
    limits.OneClientPerAccount = true;
    limits.TrackWrites = true;
    return limits;
}

// User ids come from clients: keep log lines to one line of printable text.
std::string Loggable(const std::string& text) {
    std::string out = text.substr(0, 80);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

}  // namespace

RealtimeService::RealtimeService(net::io_context& ioc, RealtimeSettings settings,
                                 RealtimeAccounts accounts,
                                 std::shared_ptr<IMatchSettlement> settlement)
    : _ioc(ioc),
      _settings(std::move(settings)),
      _accounts(std::move(accounts)),
      _settlement(std::move(settlement)),
      _lobbyStrand(net::make_strand(ioc)),
      _relayStrand(net::make_strand(ioc)),
      _expiry(_lobbyStrand),
      _tableSetup(_settings.Matches, _settings.MatchSettings, LimitsOf(_settings).MaxEventText),
      _lobby(LimitsOf(_settings)) {}

void RealtimeService::Run() {
    if (_cluster) {
        std::weak_ptr<RealtimeService> weak = shared_from_this();
        _cluster->OnTakeOver([weak](RoomRecord record) {
            if (auto self = weak.lock())
                net::post(self->_lobbyStrand, [self, record = std::move(record)] {
                    if (!self->_stopped) self->AdoptRoom(record);
                });
        });
        _cluster->Start([weak](std::string message) {
            if (auto self = weak.lock()) self->FromNode(std::move(message));
        });
    }
    net::post(_lobbyStrand, [self = shared_from_this()] { self->ScheduleExpiry(); });
}

// --- Rooms ----------------------------------------------------------------------------------

std::shared_ptr<RoomHost> RealtimeService::HostOf(const std::string& room) {
    auto found = _hosts.find(room);
    if (found != _hosts.end()) return found->second;
    const RoomRules::Properties* properties = _lobby.RoomProperties(room);
    if (!properties || !MatchReferee::Refereed(_tableSetup.Matches, *properties)) return nullptr;
    auto host = std::make_shared<RoomHost>(_ioc, _tableSetup, room);
    _hosts.emplace(room, host);
    return host;
}

template <class Op>
void RealtimeService::ToRoom(const std::shared_ptr<RoomHost>& host, Op op,
                             std::function<void()> done, std::optional<RoomView> view) {
    net::post(host->Strand, [self = shared_from_this(), host, op = std::move(op),
                             done = std::move(done), view = std::move(view)]() mutable {
        if (view) host->View = std::move(*view);
        TableWork work = op(host->Table);
        self->ArmClock(host);
        self->Release(host, std::move(work), host->Table.Idle(), std::move(done));
    });
}

// Room strand. Without a cluster, or a change to record, the answer goes on at once.
void RealtimeService::Release(const std::shared_ptr<RoomHost>& host, TableWork&& work, bool idle,
                              std::function<void()> done) {
    host->Outbox.push_back({std::move(work), idle, std::move(done), true});
    if (_cluster && !host->Fenced) SaveRecord(host);
    SendReady(host);
}

void RealtimeService::SendReady(const std::shared_ptr<RoomHost>& host) {
    while (!host->Outbox.empty() && host->Outbox.front().Ready) {
        RoomHost::Pending next = std::move(host->Outbox.front());
        host->Outbox.pop_front();
        net::post(_lobbyStrand, [self = shared_from_this(), host, next = std::move(next)]() mutable {
            if (!host->Fenced) self->Take(host, std::move(next.Work), next.Idle);
            if (next.Done) next.Done();
        });
    }
}

void RealtimeService::Take(const std::shared_ptr<RoomHost>& host, TableWork&& work, bool idle) {
    if (_stopped) return;
    Deliver(MatchReferee::CarryOut(_lobby, host->Room, std::move(work.Steps)));
    MoveCoins(host, std::move(work.Holds), std::move(work.Settlements));
    // A room's referee goes with the room once it has nothing left to tell; nothing more
    // can reach it then, as every request finds its room through the seats.
    if (idle && !_lobby.RoomProperties(host->Room)) {
        auto found = _hosts.find(host->Room);
        if (found != _hosts.end() && found->second == host) {
            _hosts.erase(found);
            if (_cluster) _cluster->ForgetRoom(host->Room);
        }
    }
}

void RealtimeService::ArmClock(const std::shared_ptr<RoomHost>& host) {
    const std::optional<Clock::time_point> deadline = host->Table.Deadline();
    if (deadline == host->ArmedFor) return;
    host->ArmedFor = deadline;
    if (!deadline) {
        host->Clock.cancel();
        return;
    }
    host->Clock.expires_at(*deadline);
    host->Clock.async_wait([self = shared_from_this(), host](boost::system::error_code ec) {
        if (ec || self->_stopped) return;
        host->ArmedFor.reset();
        TableWork work = host->Table.Tick(Clock::now());
        self->ArmClock(host);
        self->Release(host, std::move(work), host->Table.Idle(), {});
    });
}

void RealtimeService::MoveCoins(const std::shared_ptr<RoomHost>& host,
                                std::vector<MatchReferee::StakeHold>&& holds,
                                std::vector<MatchReferee::StakeSettlement>&& settlements) {
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    // The settlement's answer (on any thread) goes to the room's referee.
    auto answer = [weak, host](std::string matchId, bool hold) {
        return [weak, host, matchId = std::move(matchId), hold](const SettlementOutcome& outcome) {
            auto self = weak.lock();
            if (!self || self->_stopped) return;
            if (!outcome.Ok)
                std::fprintf(stderr, "realtime: %s of match %s refused: %s\n",
                             hold ? "stake hold" : "settlement", Loggable(matchId).c_str(),
                             Loggable(outcome.Message).c_str());
            MatchReferee::CoinOutcome told{outcome.Ok, outcome.Message, outcome.CoinsMoved,
                                           outcome.Balances};
            self->ToRoom(host, [matchId, hold, told](TableReferee& table) {
                return hold ? table.StakesHeld(matchId, told) : table.Settled(matchId, told);
            });
        };
    };
    SettlementOutcome none;
    none.Ok = true;
    for (const MatchReferee::StakeHold& hold : holds) {
        if (!_settlement)
            answer(hold.MatchId, true)(none);
        else
            _settlement->HoldStakes(hold.MatchId, hold.AccountA, hold.AccountB, hold.Stake,
                                    hold.Variant, answer(hold.MatchId, true));
    }
    for (const MatchReferee::StakeSettlement& settlement : settlements) {
        std::fprintf(stderr, "realtime: match %s ends: %s, winner %s\n", Loggable(settlement.MatchId).c_str(),
                     settlement.Reason.c_str(), settlement.Winner.empty() ? "none" : Loggable(settlement.Winner).c_str());
        if (!_settlement)
            answer(settlement.MatchId, false)(none);
        else
            _settlement->Settle(settlement.MatchId, settlement.Winner, settlement.Reason,
                                answer(settlement.MatchId, false));
    }
}

// --- The lobby's timer ----------------------------------------------------------------------

void RealtimeService::ScheduleExpiry() {
    // Dropped seats are checked a few times per window, at most once every 50 ms; the lobby
    // hears of room changes at the same beat, merged.
    auto period = std::max(std::chrono::milliseconds(50),
                           std::min(_settings.LobbyUpdatePeriod, _settings.ResumeWindow / 4));
    _expiry.expires_after(period);
    _expiry.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec || self->_stopped) return;
        self->Expire();
        self->ScheduleExpiry();
    });
}

void RealtimeService::Expire() {
    std::vector<RoomRules::Seat> freed;
    Deliver(_lobby.Expire(Clock::now(), &freed));
    for (const RoomRules::Seat& seat : freed) {
        auto host = _hosts.find(seat.Room);
        if (host == _hosts.end()) continue;
        ToRoom(
            host->second,
            [actor = seat.ActorNumber](TableReferee& table) { return table.SeatExpired(actor); }, {},
            ViewOf(*host->second));
    }
    if (!_cluster) return Broadcast(_lobby.FlushLobbyUpdates());
    RelayTick();
    ShareLobby();  // the list goes out merged with the other nodes' once they are read
}

void RealtimeService::Broadcast(RoomRules::LobbyBroadcast&& broadcast) {
    if (broadcast.To.empty()) return;
    // One encoding shared by every session in the lobby.
    auto text = std::make_shared<const std::string>(
        Protocol::EncodeDelivery({0, 0, std::move(broadcast.Message)}));
    for (RoomRules::ClientId id : broadcast.To) {
        auto found = _sessions.find(id);
        if (found == _sessions.end()) continue;
        if (auto session = found->second.lock()) session->Deliver(text);
    }
}

// --- Sessions -------------------------------------------------------------------------------

WebSocketUpgradeHandler RealtimeService::UpgradeHandler() {
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    return [weak](boost::beast::tcp_stream&& stream,
                  boost::beast::http::request<boost::beast::http::string_body>&& request,
                  std::shared_ptr<void> place) {
        auto self = weak.lock();
        if (!self || self->_stopped) return;  // the stream closes as it goes out of scope
        const RoomRules::ClientId id = ++self->_lastId;
        auto session = std::make_shared<RealtimeSession>(self, id, std::move(stream), std::move(place));
        net::post(self->_lobbyStrand, [self, session] {
            if (self->_stopped)
                session->Shutdown();
            else
                self->_unnamed[session->Id()] = session;
        });
        session->Run(std::move(request));
    };
}

void RealtimeService::Stop() {
    _stopped = true;  // at once: nothing more is let in
    net::post(_lobbyStrand, [self = shared_from_this()] {
        if (self->_cluster) {
            self->HandOverRooms();
            self->_cluster->Stop();
        }
        self->_expiry.cancel();
        for (auto& [room, host] : self->_hosts)
            net::post(host->Strand, [host = host] { host->Clock.cancel(); });
        for (auto* map : {&self->_sessions, &self->_unnamed})
            for (auto& [id, weak] : *map)
                if (auto session = weak.lock()) session->Shutdown();
    });
}

std::size_t RealtimeService::SessionCount() const {
    return _sessionCount.load();
}

std::optional<Protocol::Refusal> RealtimeService::CheckCredentials(const std::string& gameVersion,
                                                                   const std::string& userId,
                                                                   const std::string& token) const {
    if (gameVersion != _settings.GameVersion)
        return Protocol::Refusal{"InvalidGameVersion",
                                 "this service speaks game version " + _settings.GameVersion};
    if (userId.empty() || token.empty())
        return Protocol::Refusal{"InvalidAuthentication", "the account id and the realtime token are needed"};
    if (!_accounts.CheckToken || !_accounts.CheckToken(userId, token))
        return Protocol::Refusal{"InvalidAuthentication",
                                 "the realtime token is wrong or expired; log in again"};
    return std::nullopt;
}

void RealtimeService::Connect(const std::shared_ptr<RealtimeSession>& session,
                              const Protocol::ConnectRequest& request, HelloDone done) {
    auto job = [self = shared_from_this(), session, request, done = std::move(done)] {
        if (auto refusal = self->CheckCredentials(request.GameVersion, request.UserId, request.Token)) {
            std::fprintf(stderr, "realtime: refused %s: %s\n", Loggable(request.UserId).c_str(),
                         refusal->Cause.c_str());
            return done(refusal);
        }
        // The others see the account's own display name; the client's nickname only stands in
        // for an account that has none yet.
        std::string nickName = request.NickName;
        if (self->_accounts.DisplayName)
            if (auto name = self->_accounts.DisplayName(request.UserId); name && !name->empty()) nickName = *name;
        // One session per account across nodes too: the node that had it is told.
        std::optional<std::string> before;
        if (self->_cluster) before = self->_cluster->ClaimSession(request.UserId);
        net::post(self->_lobbyStrand, [self, session, request, nickName, done, before] {
            self->Welcome(session, request, nickName, done);
            if (before) self->ReplaceElsewhere(*before, session->Id(), request.UserId);
        });
    };
    if (_accounts.OnDatabase)
        _accounts.OnDatabase(std::move(job));
    else
        job();
}

void RealtimeService::Welcome(const std::shared_ptr<RealtimeSession>& session,
                              const Protocol::ConnectRequest& request, const std::string& nickName,
                              const HelloDone& done) {
    if (_stopped) return done(Protocol::Refusal{"ServerStopping", "the server is stopping"});
    // One live session per account: the new one takes over the old one's seat.
    std::shared_ptr<RealtimeSession> replaced;
    if (auto held = _lobby.ClientOf(request.UserId)) {
        if (_cluster) TakenOverHere(*held, session->Id());
        auto old = _sessions.find(*held);
        if (old != _sessions.end()) {
            replaced = old->second.lock();
            _sessions.erase(old);
        }
    }
    _unnamed.erase(session->Id());
    _sessions[session->Id()] = session;
    _sessionCount = _sessions.size();
    if (replaced) replaced->Replaced();
    Deliver(_lobby.Connect(session->Id(), request.UserId, nickName, request.CustomProperties));
    done(std::nullopt);
}

void RealtimeService::Resume(const std::shared_ptr<RealtimeSession>& session,
                             const Protocol::ResumeRequest& request, HelloDone done) {
    // The resume token, a secret handed over on an authenticated connection, is the proof:
    // the realtime token may have run out during a long match.
    if (request.GameVersion != _settings.GameVersion)
        return done(Protocol::Refusal{"InvalidGameVersion",
                                      "this service speaks game version " + _settings.GameVersion});
    net::post(_lobbyStrand, [self = shared_from_this(), session, request, done = std::move(done)] {
        if (self->_stopped)
            return done(Protocol::Refusal{"ServerStopping", "the server is stopping"});
        if (self->ResumeHere(session, request, done)) return;
        // The seat may be in a room of a node that is gone, which this node can go on with.
        if (self->_cluster)
            return self->ResumeAcrossNodes(session, request, std::move(done),
                                           Clock::now() + self->_settings.TakeOverWait);
        done(Protocol::Refusal{"ResumeFailed", "the seat is no longer kept; connect again"});
    });
}

bool RealtimeService::ResumeHere(const std::shared_ptr<RealtimeSession>& session,
                                 const Protocol::ResumeRequest& request, const HelloDone& done) {
    const std::optional<RoomRules::ClientId> holder = _lobby.HolderOf(request.ResumeToken);
    auto resumed = _lobby.Resume(session->Id(), request.UserId, request.ResumeToken,
                                 request.LastSequence, Clock::now());
    if (!resumed) return false;
    // An old connection that the server still holds is dead to its client: cut it off.
    if (holder) {
        auto old = _sessions.find(*holder);
        if (old != _sessions.end()) {
            if (auto oldSession = old->second.lock()) oldSession->Cut();
            _sessions.erase(old);
        }
    }
    _unnamed.erase(session->Id());
    _sessions[session->Id()] = session;
    _sessionCount = _sessions.size();
    Deliver(std::move(*resumed), true);
    done(std::nullopt);
    return true;
}

void RealtimeService::Handle(const std::shared_ptr<RealtimeSession>& session,
                             const Protocol::Request& request) {
    // A move is read here, on the sender's strand: neither the lobby nor the room waits on it.
    std::optional<MatchReferee::ReadMove> move;
    if (const auto* raised = std::get_if<Protocol::RaiseEventRequest>(&request);
        raised && raised->Code == MatchReferee::MOVE_CODE)
        move = MatchReferee::ReadMoveContent(raised->Content);
    net::post(_lobbyStrand, [self = shared_from_this(), client = session->Id(),
                             turn = Turn{request, std::move(move), session}]() mutable {
        self->Enqueue(client, std::move(turn));
    });
}

void RealtimeService::Enqueue(RoomRules::ClientId client, Turn&& turn) {
    auto held = _held.find(client);
    if (held != _held.end()) return held->second.push_back(std::move(turn));
    if (!TakeTurn(client, std::move(turn))) _held.try_emplace(client);
}

bool RealtimeService::TakeTurn(RoomRules::ClientId client, Turn&& turn) {
    if (turn.Session) turn.Session->Taken();
    if (!turn.Request) {
        if (_sessions.count(client)) _lobby.NoteRequest(client);
        return true;
    }
    // The common turn ends inside Run: its done then only says so, sparing _held.
    _taking = client;
    _takenInline = false;
    Run(client, *turn.Request, std::move(turn.Move), [this, client] { TurnDone(client); });
    _taking = 0;
    return _takenInline;
}

// The request away at a room or the database has been taken: the held ones follow, until
// one goes away again.
void RealtimeService::TurnDone(RoomRules::ClientId client) {
    if (client == _taking) {
        _takenInline = true;
        return;
    }
    auto held = _held.find(client);
    if (held == _held.end()) return;
    while (!held->second.empty()) {
        Turn next = std::move(held->second.front());
        held->second.erase(held->second.begin());  // a few: RealtimeSession::MaxWaiting
        if (!TakeTurn(client, std::move(next))) return;
    }
    _held.erase(held);
}

void RealtimeService::Run(RoomRules::ClientId client, const Protocol::Request& request,
                          std::optional<MatchReferee::ReadMove> move, std::function<void()> done) {
    if (_cluster && RelayRequest(client, request, done)) return;
    // The friends list comes from the database, read on its threads.
    if (std::holds_alternative<Protocol::FindFriendsRequest>(request) && _accounts.FriendsOf &&
        _sessions.count(client)) {
        auto read = [self = shared_from_this(), client, request, done = std::move(done),
                     userId = _lobby.UserOf(client)]() mutable {
            std::set<std::string> friends = self->_accounts.FriendsOf(userId);
            net::post(self->_lobbyStrand, [self, client, request, friends = std::move(friends),
                                           done = std::move(done)]() mutable {
                self->Serve(client, request, friends, std::nullopt, std::move(done));
            });
        };
        if (_accounts.OnDatabase) return _accounts.OnDatabase(std::move(read));
        return read();
    }
    Serve(client, request, {}, std::move(move), std::move(done));
}

void RealtimeService::Serve(RoomRules::ClientId client, const Protocol::Request& request,
                            const std::set<std::string>& friends,
                            std::optional<MatchReferee::ReadMove> move,
                            std::function<void()> done) {
    if (_stopped || (!_sessions.count(client) && !_hosted.count(client))) return done();
    _lobby.NoteRequest(client);
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    const bool leaving = std::holds_alternative<Protocol::LeaveRoomRequest>(request);
    const auto* raised = std::get_if<Protocol::RaiseEventRequest>(&request);
    if (seat && (leaving || raised)) {
        if (auto host = HostOf(seat->Room)) {
            const int actor = seat->ActorNumber;
            if (leaving)
                return ToRoom(
                    host,
                    [client, actor](TableReferee& table) { return table.Leave(client, actor); },
                    std::move(done), ViewOf(*host));
            // Only a move needs nothing of the room beyond the seat.
            std::optional<MatchReferee::RoomFacts> facts;
            if (raised->Code != MatchReferee::MOVE_CODE)
                facts = MatchReferee::FactsOf(_lobby, seat->Room);
            return ToRoom(
                host,
                [client, actor, code = raised->Code, content = raised->Content,
                 facts = std::move(facts), move = std::move(move)](TableReferee& table) {
                    return table.RaiseEvent(client, actor, code, content, Clock::now(),
                                            facts ? &*facts : nullptr, move ? &*move : nullptr);
                },
                std::move(done), ViewOf(*host));
        }
    }
    RoomRules::Deliveries out;
    if (const auto* r = std::get_if<Protocol::SetPropertiesRequest>(&request))
        out = _lobby.SetProperties(client, r->CustomProperties);
    else if (const auto* r = std::get_if<Protocol::JoinRandomRequest>(&request))
        out = _lobby.JoinRandom(client, r->Expected, r->ExpectedMaxPlayers,
                                r->CreateIfNone ? &*r->CreateIfNone : nullptr);
    else if (const auto* r = std::get_if<Protocol::CreateRoomRequest>(&request))
        out = _lobby.Create(client, r->Name, r->Options);
    else if (const auto* r = std::get_if<Protocol::JoinRoomRequest>(&request))
        out = _lobby.Join(client, r->Name);
    else if (leaving)
        out = _lobby.Leave(client);
    else if (const auto* r = std::get_if<Protocol::SetRoomOpenRequest>(&request))
        out = _lobby.SetOpen(client, r->IsOpen);
    else if (raised)
        out = _lobby.RaiseEvent(client, raised->Code, raised->Content);
    else if (const auto* r = std::get_if<Protocol::FindFriendsRequest>(&request))
        out = _lobby.FindFriends(client, r->UserIds, friends);
    Deliver(std::move(out));
    done();
}

void RealtimeService::CountRequest(RoomRules::ClientId client) {
    net::post(_lobbyStrand, [self = shared_from_this(), client] { self->Enqueue(client, Turn{}); });
}

void RealtimeService::ClosedUnnamed(RoomRules::ClientId client) {
    net::post(_lobbyStrand, [self = shared_from_this(), client] { self->_unnamed.erase(client); });
}

void RealtimeService::Closed(RoomRules::ClientId client, bool onPurpose, std::uint64_t sentThrough) {
    net::post(_lobbyStrand, [self = shared_from_this(), client, onPurpose, sentThrough] {
        auto found = self->_sessions.find(client);
        if (found == self->_sessions.end()) return;  // replaced, or already ended
        self->_sessions.erase(found);
        self->_sessionCount = self->_sessions.size();
        if (self->_stopped) return;
        if (self->_cluster) self->RelayClosed(client, onPurpose);
        // A dropped player's clock keeps running; one who says goodbye leaves the match.
        if (!onPurpose) {
            self->_lobby.Confirm(client, sentThrough);
            return self->Deliver(self->_lobby.Drop(client, Clock::now()));
        }
        self->Gone(client);
    });
}

void RealtimeService::Gone(RoomRules::ClientId client) {
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    if (auto host = seat ? HostOf(seat->Room) : nullptr)
        return ToRoom(
            host,
            [client, actor = seat->ActorNumber](TableReferee& table) {
                return table.Disconnect(client, actor);
            },
            {}, ViewOf(*host));
    Deliver(_lobby.Disconnect(client));
}

// Each session's notices leave this strand in the rules' order and are posted to the
// session's strand, which queues them in that order; the encoding happens there.
void RealtimeService::Deliver(RoomRules::Deliveries&& deliveries, bool replay) {
    for (RoomRules::Delivery& delivery : deliveries) {
        auto found = _sessions.find(delivery.To);
        if (found == _sessions.end()) {
            if (_cluster) RelayNotice(delivery);  // a stand-in's
            continue;
        }
        if (auto session = found->second.lock()) {
            // What has gone out need not be kept for a resumption beyond the replay margin.
            _lobby.Confirm(delivery.To, session->SentThrough());
            session->Deliver(std::move(delivery), replay);
        }
    }
}

}  // namespace Server
