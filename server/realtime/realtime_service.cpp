#include "server/realtime/realtime_service.h"

#include <cstdio>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "realtime_session.h"

namespace Server {

namespace net = boost::asio;
namespace Protocol = RoomRules::Protocol;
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

RealtimeService::RealtimeService(net::io_context& ioc, RealtimeSettings settings, RealtimeAccounts accounts,
                                 std::shared_ptr<IMatchSettlement> settlement)
    : _ioc(ioc),
      _settings(std::move(settings)),
      _accounts(std::move(accounts)),
      _expiry(net::make_strand(ioc)),
      _clock(net::make_strand(ioc)),
      _settlement(std::move(settlement)),
      _lobby(LimitsOf(_settings)),
      _referee(_lobby, _settings.Matches, _settings.MatchSettings) {}

void RealtimeService::Run() {
    if (_cluster) {
        std::weak_ptr<RealtimeService> weak = shared_from_this();
        _cluster->Start([weak](std::string message) {
            if (auto self = weak.lock()) self->FromNode(std::move(message));
        });
    }
    net::post(_expiry.get_executor(), [self = shared_from_this()] { self->ScheduleExpiry(); });
    net::post(_clock.get_executor(), [self = shared_from_this()] { self->ScheduleClock(); });
}

// The clocks are looked at often; a look at no clock that ran out is one comparison.
void RealtimeService::ScheduleClock() {
    _clock.expires_after(_settings.ClockPeriod);
    _clock.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return;
        Outbox out;
        CoinWork coins;
        {
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return;
            const auto next = self->_referee.NextDeadline();
            if (next && *next <= Clock::now()) coins = self->CarryLocked(out, self->_referee.Tick(Clock::now()));
        }
        Send(out);
        self->MoveCoins(std::move(coins));
        self->ScheduleClock();
    });
}

RealtimeService::CoinWork RealtimeService::CarryLocked(Outbox& out, MatchReferee::Work&& work) {
    StampLocked(out, std::move(work.Deliveries));
    return {std::move(work.Holds), std::move(work.Settlements)};
}

void RealtimeService::MoveCoins(CoinWork&& coins) {
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    for (const MatchReferee::StakeHold& hold : coins.Holds) {
        if (!_settlement) {
            SettlementOutcome none;
            none.Ok = true;
            CoinsDone(hold.MatchId, true, none);
            continue;
        }
        _settlement->HoldStakes(hold.MatchId, hold.AccountA, hold.AccountB, hold.Stake, hold.Variant,
                                [weak, id = hold.MatchId](const SettlementOutcome& outcome) {
                                    if (auto self = weak.lock()) self->CoinsDone(id, true, outcome);
                                });
    }
    for (const MatchReferee::StakeSettlement& settlement : coins.Settlements) {
        std::fprintf(stderr, "realtime: match %s ends: %s, winner %s\n", Loggable(settlement.MatchId).c_str(),
                     settlement.Reason.c_str(), settlement.Winner.empty() ? "none" : Loggable(settlement.Winner).c_str());
        if (!_settlement) {
            SettlementOutcome none;
            none.Ok = true;
            CoinsDone(settlement.MatchId, false, none);
            continue;
        }
        _settlement->Settle(settlement.MatchId, settlement.Winner, settlement.Reason,
                            [weak, id = settlement.MatchId](const SettlementOutcome& outcome) {
                                if (auto self = weak.lock()) self->CoinsDone(id, false, outcome);
                            });
    }
}

// Any thread: the settlement's answer goes back to the referee under the lock.
void RealtimeService::CoinsDone(const std::string& matchId, bool hold, const SettlementOutcome& outcome) {
    MatchReferee::CoinOutcome told{outcome.Ok, outcome.Message, outcome.CoinsMoved, outcome.Balances};
    if (!outcome.Ok)
        std::fprintf(stderr, "realtime: %s of match %s refused: %s\n", hold ? "stake hold" : "settlement",
                     Loggable(matchId).c_str(), Loggable(outcome.Message).c_str());
    Outbox out;
    CoinWork coins;
    {
        std::lock_guard lock(_lock);
        if (_stopped) return;
        coins = CarryLocked(out, hold ? _referee.StakesHeld(matchId, told) : _referee.Settled(matchId, told));
    }
    Send(out);
    MoveCoins(std::move(coins));
}

void RealtimeService::ScheduleExpiry() {
    // Dropped seats are checked a few times per window, at most once every 50 ms; the lobby
    // hears of room changes at the same beat, merged.
    auto period = std::max(std::chrono::milliseconds(50),
                           std::min(_settings.LobbyUpdatePeriod, _settings.ResumeWindow / 4));
    _expiry.expires_after(period);
    _expiry.async_wait([self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return;
        Outbox out;
        CoinWork coins;
        RoomRules::LobbyBroadcast broadcast;
        std::vector<std::pair<std::shared_ptr<RealtimeSession>, std::uint64_t>> listeners;
        {
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return;
            coins = self->CarryLocked(out, self->_referee.Expire(Clock::now()));
            if (self->_cluster) self->RelayTickLocked();
            broadcast = self->_lobby.FlushLobbyUpdates();
            listeners.reserve(broadcast.To.size());
            for (RoomRules::ClientId id : broadcast.To) {
                auto found = self->_sessions.find(id);
                if (found == self->_sessions.end()) continue;
                if (auto session = found->second.lock()) listeners.emplace_back(session, session->TakeTicket());
            }
        }
        Send(out);
        self->MoveCoins(std::move(coins));
        if (!listeners.empty()) {
            // One encoding shared by every session in the lobby.
            auto text = std::make_shared<const std::string>(
                Protocol::EncodeDelivery({0, 0, std::move(broadcast.Message)}));
            for (auto& [session, ticket] : listeners) session->EnqueueInTurn(ticket, text);
        }
        self->ScheduleExpiry();
    });
}

WebSocketUpgradeHandler RealtimeService::UpgradeHandler() {
    std::weak_ptr<RealtimeService> weak = shared_from_this();
    return [weak](boost::beast::tcp_stream&& stream,
                  boost::beast::http::request<boost::beast::http::string_body>&& request,
                  std::shared_ptr<void> place) {
        auto self = weak.lock();
        if (!self) return;
        RoomRules::ClientId id = 0;
        {
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return;  // the stream closes as it goes out of scope
            id = ++self->_lastId;
        }
        auto session = std::make_shared<RealtimeSession>(self, id, std::move(stream), std::move(place));
        {
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return;
            self->_unnamed[id] = session;
        }
        session->Run(std::move(request));
    };
}

void RealtimeService::Stop() {
    std::vector<std::shared_ptr<RealtimeSession>> sessions;
    {
        std::lock_guard lock(_lock);
        _stopped = true;
        for (auto* map : {&_sessions, &_unnamed})
            for (auto& [id, weak] : *map)
                if (auto session = weak.lock()) sessions.push_back(session);
    }
    if (_cluster) _cluster->Stop();
    net::post(_expiry.get_executor(), [self = shared_from_this()] { self->_expiry.cancel(); });
    net::post(_clock.get_executor(), [self = shared_from_this()] { self->_clock.cancel(); });
    for (auto& session : sessions) session->Shutdown();
}

std::size_t RealtimeService::SessionCount() const {
    std::lock_guard lock(_lock);
    return _sessions.size();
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

void RealtimeService::Connect(const std::shared_ptr<RealtimeSession>& session, const Protocol::ConnectRequest& request,
                              std::function<void(std::optional<Protocol::Refusal>)> done) {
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
        Outbox out;
        std::shared_ptr<RealtimeSession> replaced;
        {
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return done(Protocol::Refusal{"ServerStopping", "the server is stopping"});
            // One live session per account: the new one takes over the old one's seat.
            if (auto held = self->_lobby.ClientOf(request.UserId)) {
                auto old = self->_sessions.find(*held);
                if (old != self->_sessions.end()) {
                    replaced = old->second.lock();
                    self->_sessions.erase(old);
                }
            }
            self->_unnamed.erase(session->Id());
            self->_sessions[session->Id()] = session;
            self->StampLocked(out, self->_lobby.Connect(session->Id(), request.UserId, nickName,
                                                        request.CustomProperties));
        }
        if (replaced) replaced->Replaced();
        Send(out);
        done(std::nullopt);
    };
    if (_accounts.OnDatabase)
        _accounts.OnDatabase(std::move(job));
    else
        job();
}

std::optional<Protocol::Refusal> RealtimeService::Resume(const std::shared_ptr<RealtimeSession>& session,
                                                         const Protocol::ResumeRequest& request) {
    // The resume token, a secret handed over on an authenticated connection, is the proof:
    // the realtime token may have run out during a long match.
    if (request.GameVersion != _settings.GameVersion)
        return Protocol::Refusal{"InvalidGameVersion", "this service speaks game version " + _settings.GameVersion};
    Outbox out;
    std::unique_lock lock(_lock);
    if (_stopped) return Protocol::Refusal{"ServerStopping", "the server is stopping"};
    const std::optional<RoomRules::ClientId> holder = _lobby.HolderOf(request.ResumeToken);
    auto resumed = _lobby.Resume(session->Id(), request.UserId, request.ResumeToken, request.LastSequence,
                                 Clock::now());
    if (!resumed)
        return Protocol::Refusal{"ResumeFailed", "the seat is no longer kept; connect again"};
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
    StampLocked(out, std::move(*resumed));
    for (Outgoing& outgoing : out) outgoing.Replay = true;
    lock.unlock();
    Send(out);
    return std::nullopt;
}

void RealtimeService::Handle(RoomRules::ClientId client, const Protocol::Request& request) {
    Outbox sending;
    // The friends list comes from the database: read before taking the lock.
    std::set<std::string> friends;
    if (std::holds_alternative<Protocol::FindFriendsRequest>(request) && _accounts.FriendsOf) {
        std::string userId;
        {
            std::lock_guard lock(_lock);
            if (_sessions.count(client)) userId = _lobby.UserOf(client);
        }
        if (!userId.empty()) friends = _accounts.FriendsOf(userId);
    }
    if (_cluster && RelayRequest(client, request)) return;
    CoinWork coins;
    // A move is read before the lock: every room waits on it.
    const auto* raised = std::get_if<Protocol::RaiseEventRequest>(&request);
    std::optional<MatchReferee::ReadMove> move;
    if (raised && raised->Code == MatchReferee::MOVE_CODE) move = MatchReferee::ReadMoveContent(raised->Content);
    std::unique_lock lock(_lock);
    if (!_sessions.count(client) && !_hosted.count(client)) return;
    _lobby.NoteRequest(client);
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
    else if (std::holds_alternative<Protocol::LeaveRoomRequest>(request))
        coins = CarryLocked(sending, _referee.Leave(client));
    else if (const auto* r = std::get_if<Protocol::SetRoomOpenRequest>(&request))
        out = _lobby.SetOpen(client, r->IsOpen);
    else if (const auto* r = std::get_if<Protocol::RaiseEventRequest>(&request))
        coins = CarryLocked(sending, _referee.RaiseEvent(client, r->Code, r->Content, Clock::now(), move ? &*move : nullptr));
    else if (const auto* r = std::get_if<Protocol::FindFriendsRequest>(&request))
        out = _lobby.FindFriends(client, r->UserIds, friends);
    StampLocked(sending, std::move(out));
    lock.unlock();
    Send(sending);
    MoveCoins(std::move(coins));
}

void RealtimeService::CountRequest(RoomRules::ClientId client) {
    std::lock_guard lock(_lock);
    if (_sessions.count(client)) _lobby.NoteRequest(client);
}

void RealtimeService::ClosedUnnamed(RoomRules::ClientId client) {
    std::lock_guard lock(_lock);
    _unnamed.erase(client);
}

void RealtimeService::Closed(RoomRules::ClientId client, bool onPurpose, std::uint64_t sentThrough) {
    Outbox out;
    CoinWork coins;
    {
        std::lock_guard lock(_lock);
        auto found = _sessions.find(client);
        if (found == _sessions.end()) return;  // replaced, or already ended
        _sessions.erase(found);
        // A dropped player's clock keeps running; one who says goodbye leaves the match.
        if (_cluster) RelayClosedLocked(client, onPurpose);
        if (onPurpose) {
            coins = CarryLocked(out, _referee.Disconnect(client));
        } else {
            _lobby.Confirm(client, sentThrough);
            StampLocked(out, _lobby.Drop(client, Clock::now()));
        }
    }
    Send(out);
    MoveCoins(std::move(coins));
}

// The tickets are taken under the lock, so each client's frames keep the rules' order; the
// sessions write them on their own strands.
void RealtimeService::StampLocked(Outbox& out, RoomRules::Deliveries&& deliveries) {
    out.reserve(out.size() + deliveries.size());
    for (RoomRules::Delivery& delivery : deliveries) {
        auto found = _sessions.find(delivery.To);
        if (found == _sessions.end()) {
            if (_cluster) RelayLocked(delivery);
            continue;
        }
        if (auto session = found->second.lock()) {
            // What has gone out need not be kept for a resumption beyond the replay margin.
            _lobby.Confirm(delivery.To, session->SentThrough());
            const std::uint64_t ticket = session->TakeTicket();
            out.push_back({std::move(session), ticket, std::move(delivery)});
        }
    }
}

void RealtimeService::Send(Outbox& out) {
    for (Outgoing& outgoing : out)
        outgoing.Session->EnqueueInTurn(
            outgoing.Ticket, std::make_shared<const std::string>(Protocol::EncodeDelivery(outgoing.Message)),
            outgoing.Message.Sequence, outgoing.Replay);
}

}  // namespace Server
