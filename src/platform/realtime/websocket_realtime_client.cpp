/*
 * Moves requests and notices between the main thread and one worker thread that owns the socket,
 * each side keeping its own fields and handing work over through _io or MainThread(). A request
 * goes from Send into _requests and out through WriteNext; a message goes from ReadNext through
 * OnMessage and PostToMain to Apply. Open and OnOpened set up a socket, and the service's welcome
 * or resumption makes the phase Live. Socket errors end in Lost, which resumes, retries or calls
 * GiveUp. Two counters discard late work: _socketGeneration for callbacks of an old socket,
 * _mainGeneration for posts of an ended connection.
 */
#include "platform/realtime/websocket_realtime_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"

namespace Platform {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace Protocol = RoomRules::Protocol;

namespace {

// A soft limit: Send drops only requests already written. Adding request 1025 drops request 1 if
// it was written; otherwise the queue grows past the limit.
constexpr std::size_t KEPT_REQUESTS = 1024;

// A refused resumption is reported as ClientTimeout, the same cause as running out of time to
// resume. Unlisted refusals become DisconnectByServerLogic.
RealtimeDisconnectCause CauseOf(const std::string& refusal) {
    if (refusal == "InvalidAuthentication") return RealtimeDisconnectCause::InvalidAuthentication;
    if (refusal == "AuthenticationTicketExpired") return RealtimeDisconnectCause::AuthenticationTicketExpired;
    if (refusal == "InvalidGameVersion") return RealtimeDisconnectCause::InvalidGameVersion;
    if (refusal == "ResumeFailed") return RealtimeDisconnectCause::ClientTimeout;
    return RealtimeDisconnectCause::DisconnectByServerLogic;
}

}  // namespace

WebSocketRealtimeClient::WebSocketRealtimeClient(WebSocketRealtimeSettings settings)
    : _settings(std::move(settings)),
      _work(net::make_work_guard(_io)),
      _resolver(_io),
      _retry(_io) {
    // The thread starts in the body, not in the initializer list, because _thread is declared
    // before the worker's fields and run() must not begin until those are initialized. The work
    // guard keeps run() from returning while there is nothing to do.
    _thread = std::thread([this] { _io.run(); });
}

WebSocketRealtimeClient::~WebSocketRealtimeClient() {
    // Nothing is said to the service: it sees the socket close and frees the seat.
    _io.stop();
    // Handlers on the worker capture a raw this, so the thread must have finished before any
    // member is destroyed.
    if (_thread.joinable()) _thread.join();
}

// Call this on the worker, since it reads _postGeneration. The work runs only if the client still
// exists and neither Connect, Disconnect nor GiveUp has moved _mainGeneration on by the time the
// main thread gets to it.
void WebSocketRealtimeClient::PostToMain(std::function<void(WebSocketRealtimeClient&)> work) {
    std::weak_ptr<WebSocketRealtimeClient> weak = weak_from_this();
    const std::uint64_t generation = _postGeneration;
    MainThread().Post([weak, generation, work = std::move(work)] {
        auto self = weak.lock();
        if (self && self->_mainGeneration == generation) work(*self);
    });
}

// --- Main thread ------------------------------------------------------------------------------

bool WebSocketRealtimeClient::Connect(const std::string& gameVersion) {
    if (_busy) return false;
    _busy = true;
    // The new number makes posts of the previous connection stale; the worker adopts it below,
    // together with a reset of all state from that connection.
    const std::uint64_t generation = ++_mainGeneration;
    Protocol::ConnectRequest hello;
    const RealtimeAuthValues& auth = AuthValues();
    hello.GameVersion = gameVersion;
    hello.UserId = auth.UserId;
    if (auto token = auth.Parameters.find("token"); token != auth.Parameters.end()) hello.Token = token->second;
    hello.NickName = NickName();
    // The greeting is filled in here because the local player belongs to the main thread; the
    // worker gets its own copy.
    hello.CustomProperties = LocalPlayer()->CustomProperties;
    net::post(_io, [this, generation, hello = std::move(hello)] {
        _postGeneration = generation;
        _hello = hello;
        _resumeToken.clear();
        _lastSequence = 0;
        _requests.clear();
        _lastNumber = 0;
        _written = 0;
        _refusal.clear();
        _phase = Phase::Connecting;
        Open();
    });
    return true;
}

void WebSocketRealtimeClient::Disconnect() {
    if (!_busy) return;
    // Cleared at once, so Connect may be called again immediately. The worker runs its tasks in
    // order, so the closing step below still comes before the new connection's setup.
    _busy = false;
    ++_mainGeneration;
    net::post(_io, [this] {
        _phase = Phase::Closing;
        _retry.cancel();
        if (_ws && _ws->is_open()) {
            // A clean close is the goodbye: the service frees the seat at once.
            _ws->async_close(websocket::close_code::normal, [](beast::error_code) {});
        }
    });
    // Posted directly rather than through PostToMain, because the generation has just been raised
    // and a generation check against the worker's number would discard it. Deferring it also means
    // Disconnected doesn't fire inside this call.
    std::weak_ptr<WebSocketRealtimeClient> weak = weak_from_this();
    MainThread().Post([weak] {
        if (auto self = weak.lock()) self->ConnectionEnded(RealtimeDisconnectCause::DisconnectByClientLogic);
    });
}

// True means only that the request was queued; its outcome arrives later as a notice. While a
// dropped connection is being resumed, IsConnected() is still true on the main thread, so requests
// are accepted and numbered then, and written after the resumption.
bool WebSocketRealtimeClient::Send(const Protocol::Request& request) {
    if (!IsConnected()) return false;
    std::string text = Protocol::EncodeRequest(request);
    net::post(_io, [this, text = std::move(text)]() mutable {
        if (_phase != Phase::Live && _phase != Phase::Resuming) return;
        _requests.emplace_back(++_lastNumber, std::move(text));
        while (_requests.size() > KEPT_REQUESTS && _requests.front().first <= _written) _requests.pop_front();
        if (_phase == Phase::Live) WriteNext();
    });
    return true;
}

bool WebSocketRealtimeClient::SendProperties(const RealtimeProperties& properties) {
    return Send(Protocol::SetPropertiesRequest{properties});
}

// The room checks in these operations use the view built from notices already applied, so a join
// still under way doesn't block another call. The nullopt asks for no room to be created when none
// matches.
bool WebSocketRealtimeClient::JoinRandomRoom(const RealtimeProperties& expectedProperties,
                                             int expectedMaxPlayers) {
    if (InRoom()) return false;
    return Send(Protocol::JoinRandomRequest{expectedProperties, expectedMaxPlayers, std::nullopt});
}

bool WebSocketRealtimeClient::JoinRandomOrCreateRoom(const RealtimeProperties& expectedProperties,
                                                     int expectedMaxPlayers,
                                                     const RealtimeRoomOptions& createIfNone) {
    if (InRoom()) return false;
    return Send(Protocol::JoinRandomRequest{expectedProperties, expectedMaxPlayers,
                                            RulesOptions(createIfNone)});
}

bool WebSocketRealtimeClient::CreateRoom(const std::string& roomName, const RealtimeRoomOptions& options) {
    if (InRoom()) return false;
    return Send(Protocol::CreateRoomRequest{roomName, RulesOptions(options)});
}

bool WebSocketRealtimeClient::JoinRoom(const std::string& roomName) {
    if (InRoom()) return false;
    return Send(Protocol::JoinRoomRequest{roomName});
}

// The room view stays in place until the LeftRoom notice is applied.
bool WebSocketRealtimeClient::LeaveRoom() {
    if (!InRoom()) return false;
    return Send(Protocol::LeaveRoomRequest{});
}

bool WebSocketRealtimeClient::SetRoomOpen(bool open) {
    if (!InRoom() || !IsMasterClient()) return false;
    return Send(Protocol::SetRoomOpenRequest{open});
}

bool WebSocketRealtimeClient::RaiseEvent(std::uint8_t code, const RealtimeEventContent& content) {
    if (!InRoom()) return false;
    return Send(Protocol::RaiseEventRequest{code, content});
}

bool WebSocketRealtimeClient::FindFriends(const std::vector<std::string>& userIds) {
    return Send(Protocol::FindFriendsRequest{userIds});
}

// Closing the TCP socket without a WebSocket close makes the pending read fail, which leads to
// Lost.
void WebSocketRealtimeClient::BreakConnectionForTest() {
    net::post(_io, [this] {
        if (_ws) beast::get_lowest_layer(*_ws).socket().close();
    });
}

// --- Worker thread ---------------------------------------------------------------------------

void WebSocketRealtimeClient::Open() {
    // Each attempt gets its own number, which its callbacks compare before touching _ws, because
    // by then _ws may be a different socket.
    const std::uint64_t generation = ++_socketGeneration;
    if (_ws) beast::get_lowest_layer(*_ws).close();  // its late completions see an old generation
    _ws = std::make_unique<Socket>(_io);
    _buffer.clear();
    _writing = false;
    _helloInFlight = false;
    _resolver.async_resolve(
        _settings.Host, std::to_string(_settings.Port),
        [this, generation](beast::error_code ec, net::ip::tcp::resolver::results_type results) {
            if (generation != _socketGeneration || _phase == Phase::Closing) return;
            if (ec) return OnOpened(generation, ec);
            beast::get_lowest_layer(*_ws).expires_after(_settings.ConnectTimeout);
            beast::get_lowest_layer(*_ws).async_connect(
                results, [this, generation](beast::error_code connectError, const net::ip::tcp::endpoint&) {
                    if (generation != _socketGeneration || _phase == Phase::Closing) return;
                    if (connectError) return OnOpened(generation, connectError);
                    // The TCP stream's own deadline is switched off after connecting, since the
                    // WebSocket layer takes over with its handshake and idle timeouts. Left on, it
                    // would expire during normal use.
                    beast::get_lowest_layer(*_ws).expires_never();
                    websocket::stream_base::timeout timeouts{};
                    timeouts.handshake_timeout = _settings.ConnectTimeout;
                    timeouts.idle_timeout = _settings.SilenceTimeout;
                    timeouts.keep_alive_pings = true;
                    _ws->set_option(timeouts);
                    _ws->async_handshake(_settings.Host + ":" + std::to_string(_settings.Port), "/v1/realtime",
                                         [this, generation](beast::error_code handshakeError) {
                                             OnOpened(generation, handshakeError);
                                         });
                });
        });
}

void WebSocketRealtimeClient::OnOpened(std::uint64_t generation, beast::error_code ec) {
    if (generation != _socketGeneration || _phase == Phase::Closing) return;
    if (ec) return Lost(generation);
    // The first message says who we are: a fresh connect, or a resumption of our seat.
    if (_phase == Phase::Resuming) {
        // _lastSequence tells the service the last notice processed here, so that it can continue
        // from there.
        Protocol::ResumeRequest resume{_hello.GameVersion, _hello.UserId, _hello.Token, _resumeToken, _lastSequence};
        _helloText = Protocol::EncodeRequest(resume);
    } else {
        _helloText = Protocol::EncodeRequest(_hello);
    }
    _helloInFlight = true;
    _ws->text(true);
    // _helloText is a member because the buffer must stay valid until the write completes. Reading
    // starts without waiting for that, so the answer may be handled before this callback.
    // WriteNext then does nothing while _helloInFlight is set, and the call here starts the queued
    // requests.
    _ws->async_write(net::buffer(_helloText), [this, generation](beast::error_code writeError, std::size_t) {
        if (generation != _socketGeneration) return;
        _helloInFlight = false;
        if (writeError) return Lost(generation);
        WriteNext();
    });
    ReadNext(generation);
}

void WebSocketRealtimeClient::ReadNext(std::uint64_t generation) {
    _ws->async_read(_buffer, [this, generation](beast::error_code ec, std::size_t) {
        if (generation != _socketGeneration) return;
        if (ec) return Lost(generation);
        const std::string text = beast::buffers_to_string(_buffer.data());
        _buffer.consume(_buffer.size());
        OnMessage(generation, text);
        // OnMessage may have given the connection up, which raises the generation; reading must
        // then stop.
        if (generation == _socketGeneration && _ws) ReadNext(generation);
    });
}

void WebSocketRealtimeClient::OnMessage(std::uint64_t generation, const std::string& text) {
    std::string error;
    auto message = Protocol::DecodeServerMessage(text, error);
    if (!message) {
        LogWarning("Realtime: unreadable message from the service: " + error);
        return;
    }
    // The refusal is only remembered here. When the socket then closes, Lost turns it into the
    // disconnect cause instead of trying to resume.
    if (const auto* refusal = std::get_if<Protocol::Refusal>(&message->Message)) {
        _refusal = refusal->Cause;
        LogWarning("Realtime: the service refused the connection: " + refusal->Cause + " (" + refusal->Message + ")");
        return;
    }
    if (const auto* problem = std::get_if<Protocol::ProtocolError>(&message->Message)) {
        LogWarning("Realtime: the service reports an error: " + problem->Message);
        return;
    }
    auto& delivery = std::get<RoomRules::Delivery>(message->Message);
    // The phase becomes Live before the welcome is posted, so once the main thread sees itself
    // connected, the worker already accepts requests.
    if (const auto* welcome = std::get_if<RoomRules::Welcome>(&delivery.Message)) {
        _resumeToken = welcome->ResumeToken;
        _phase = Phase::Live;
    } else if (const auto* resumed = std::get_if<RoomRules::Resumed>(&delivery.Message)) {
        // Send again what the service had not received; if that is no longer kept, the seat
        // cannot be trusted: give it up.
        const std::uint64_t received = resumed->RequestsReceived;
        // With _lastNumber 7 and 4 received, requests 5 to 7 must be sent again, so the oldest one
        // kept may be at most 5. _written then goes back to 4 and WriteNext continues with 5.
        if (received < _lastNumber && (_requests.empty() || _requests.front().first > received + 1)) {
            GiveUp(RealtimeDisconnectCause::ClientTimeout);
            return;
        }
        _written = received;
        _phase = Phase::Live;
        ++_resumes;
        Log("Realtime: connection resumed");
        WriteNext();
        return;
    }
    // Sequence 0 marks a delivery that is outside the numbering and always passes. Otherwise,
    // after 12 has been handled, another 12 is dropped and 13 goes through.
    if (delivery.Sequence != 0) {
        if (delivery.Sequence <= _lastSequence) return;  // seen before the drop
        _lastSequence = delivery.Sequence;
    }
    (void)generation;
    PostToMain([notice = std::move(delivery.Message)](WebSocketRealtimeClient& self) { self.Apply(notice); });
}

// Sends one request and calls itself on completion, because a WebSocket stream allows only one
// write at a time. It may be called whenever something changes, since it returns if there is
// nothing to do.
void WebSocketRealtimeClient::WriteNext() {
    if (_writing || _helloInFlight || _phase != Phase::Live || !_ws) return;
    if (_requests.empty() || _written >= _lastNumber) return;
    const std::uint64_t number = _written + 1;
    // With _written 4 and the oldest kept request numbered 3, the next is number 5 at index 2.
    // Should the front be numbered higher, the unsigned subtraction wraps to a huge value and the
    // bounds check stops it.
    const std::size_t index = static_cast<std::size_t>(number - _requests.front().first);
    if (index >= _requests.size()) return;
    _writing = true;
    const std::uint64_t generation = _socketGeneration;
    _ws->text(true);
    // The deque may grow meanwhile; a pushed back element does not move the others.
    _ws->async_write(net::buffer(_requests[index].second), [this, generation, number](beast::error_code ec, std::size_t) {
        if (generation != _socketGeneration) return;
        _writing = false;
        if (ec) return Lost(generation);
        // Advanced only after success, so Send can't drop the request whose text is still being
        // written.
        _written = std::max(_written, number);
        WriteNext();
    });
}

void WebSocketRealtimeClient::Lost(std::uint64_t generation) {
    // A read and a write can both fail for the same break. The first one raises the generation, so
    // the second returns here and the loss is handled once.
    if (generation != _socketGeneration) return;
    ++_socketGeneration;  // late completions of this socket are ignored
    if (_ws) beast::get_lowest_layer(*_ws).close();
    _writing = false;
    if (_phase == Phase::Closing || _phase == Phase::Idle) return;
    if (!_refusal.empty()) return GiveUp(CauseOf(_refusal));
    if (_phase == Phase::Connecting) return GiveUp(RealtimeDisconnectCause::ExceptionOnConnect);
    const auto now = std::chrono::steady_clock::now();
    if (_phase == Phase::Live) {
        _phase = Phase::Resuming;
        // The deadline is set once per loss from Live, not per attempt, and the first attempt
        // starts without delay.
        _resumeUntil = now + _settings.ResumeFor;
        Log("Realtime: connection lost; resuming");
        return Open();
    }
    // Resuming: try again a little later, until the time is up.
    if (now >= _resumeUntil) return GiveUp(RealtimeDisconnectCause::ClientTimeout);
    _retry.expires_after(_settings.RetryEvery);
    _retry.async_wait([this](beast::error_code ec) {
        // Cancelling the timer doesn't recall a callback that is already queued with success, so
        // the phase is checked too.
        if (ec || _phase != Phase::Resuming) return;
        Open();
    });
}

void WebSocketRealtimeClient::GiveUp(RealtimeDisconnectCause cause) {
    _phase = Phase::Idle;
    ++_socketGeneration;
    if (_ws) beast::get_lowest_layer(*_ws).close();
    PostToMain([cause](WebSocketRealtimeClient& self) {
        // _busy is cleared before ConnectionEnded so that a Disconnected handler can call Connect
        // right away.
        self._busy = false;
        ++self._mainGeneration;
        self.ConnectionEnded(cause);
    });
}

}  // namespace Platform
