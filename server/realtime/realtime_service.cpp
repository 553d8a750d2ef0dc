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

RealtimeService::RealtimeService(net::io_context& ioc, RealtimeSettings settings, RealtimeAccounts accounts)
    : _ioc(ioc),
      _settings(std::move(settings)),
      _accounts(std::move(accounts)),
      _expiry(net::make_strand(ioc)),
      _lobby(LimitsOf(_settings)) {}

void RealtimeService::Run() {
    net::post(_expiry.get_executor(), [self = shared_from_this()] { self->ScheduleExpiry(); });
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
        RoomRules::LobbyBroadcast broadcast;
        std::vector<std::pair<std::shared_ptr<RealtimeSession>, std::uint64_t>> listeners;
        {
            std::lock_guard lock(self->_lock);
            if (self->_stopped) return;
            self->StampLocked(out, self->_lobby.Expire(Clock::now()));
            broadcast = self->_lobby.FlushLobbyUpdates();
            listeners.reserve(broadcast.To.size());
            for (RoomRules::ClientId id : broadcast.To) {
                auto found = self->_sessions.find(id);
                if (found == self->_sessions.end()) continue;
                if (auto session = found->second.lock()) listeners.emplace_back(session, session->TakeTicket());
            }
        }
        Send(out);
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
    net::post(_expiry.get_executor(), [self = shared_from_this()] { self->_expiry.cancel(); });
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

std::optional<Protocol::Refusal> RealtimeService::Connect(const std::shared_ptr<RealtimeSession>& session,
                                                          const Protocol::ConnectRequest& request) {
    if (auto refusal = CheckCredentials(request.GameVersion, request.UserId, request.Token)) {
        std::fprintf(stderr, "realtime: refused %s: %s\n", Loggable(request.UserId).c_str(),
                     refusal->Cause.c_str());
        return refusal;
    }
    // The others see the account's own display name; the client's nickname only stands in
    // for an account that has none yet.
    std::string nickName = request.NickName;
    if (_accounts.DisplayName)
        if (auto name = _accounts.DisplayName(request.UserId); name && !name->empty()) nickName = *name;
    Outbox out;
    std::shared_ptr<RealtimeSession> replaced;
    {
        std::lock_guard lock(_lock);
        if (_stopped) return Protocol::Refusal{"ServerStopping", "the server is stopping"};
        // One live session per account: the new one takes over the old one's seat.
        if (auto held = _lobby.ClientOf(request.UserId)) {
            auto old = _sessions.find(*held);
            if (old != _sessions.end()) {
                replaced = old->second.lock();
                _sessions.erase(old);
            }
        }
        _unnamed.erase(session->Id());
        _sessions[session->Id()] = session;
        StampLocked(out, _lobby.Connect(session->Id(), request.UserId, nickName, request.CustomProperties));
    }
    if (replaced) replaced->Replaced();
    Send(out);
    return std::nullopt;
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
    std::unique_lock lock(_lock);
    if (!_sessions.count(client)) return;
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
        out = _lobby.Leave(client);
    else if (const auto* r = std::get_if<Protocol::SetRoomOpenRequest>(&request))
        out = _lobby.SetOpen(client, r->IsOpen);
    else if (const auto* r = std::get_if<Protocol::RaiseEventRequest>(&request))
        out = _lobby.RaiseEvent(client, r->Code, r->Content);
    else if (const auto* r = std::get_if<Protocol::FindFriendsRequest>(&request))
        out = _lobby.FindFriends(client, r->UserIds, friends);
    StampLocked(sending, std::move(out));
    lock.unlock();
    Send(sending);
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
    {
        std::lock_guard lock(_lock);
        auto found = _sessions.find(client);
        if (found == _sessions.end()) return;  // replaced, or already ended
        _sessions.erase(found);
        if (!onPurpose) _lobby.Confirm(client, sentThrough);
        StampLocked(out, onPurpose ? _lobby.Disconnect(client) : _lobby.Drop(client, Clock::now()));
    }
    Send(out);
}

// The tickets are taken under the lock, so each client's frames keep the rules' order; the
// sessions write them on their own strands.
void RealtimeService::StampLocked(Outbox& out, RoomRules::Deliveries&& deliveries) {
    out.reserve(out.size() + deliveries.size());
    for (RoomRules::Delivery& delivery : deliveries) {
        auto found = _sessions.find(delivery.To);
        if (found == _sessions.end()) continue;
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
