#include "realtime_session.h"

#include <sys/ioctl.h>
#include <linux/sockios.h>

#include <algorithm>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/version.hpp>

#include "room_rules/protocol/room_protocol.h"
#include "server/realtime/realtime_service.h"

namespace Server {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace Protocol = RoomRules::Protocol;

RealtimeSession::RealtimeSession(std::shared_ptr<RealtimeService> service, RoomRules::ClientId id,
                                 beast::tcp_stream&& stream, std::shared_ptr<void> place)
    : _service(std::move(service)),
      _place(std::move(place)),
      _id(id),
      _ws(std::move(stream)),
      _helloTimer(_ws.get_executor()),
      _tokens(2 * _service->Settings().MessagesPerSecond),
      _lastRefill(std::chrono::steady_clock::now()) {}

void RealtimeSession::Run(beast::http::request<beast::http::string_body>&& upgrade) {
    auto self = shared_from_this();
    auto request = std::make_shared<beast::http::request<beast::http::string_body>>(std::move(upgrade));
    net::dispatch(_ws.get_executor(), [self, request] {
        beast::get_lowest_layer(self->_ws).expires_never();
        // Events are small frames that must go out at once: Nagle would hold one back until
        // the previous is acknowledged, tens of milliseconds with a delayed acknowledgement.
        boost::system::error_code ignored;
        beast::get_lowest_layer(self->_ws).socket().set_option(net::ip::tcp::no_delay(true), ignored);
        self->_ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        self->_ws.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
            response.set(beast::http::field::server, "draughts-server");
        }));
        self->_ws.read_message_max(self->_service->Settings().MaxMessageBytes);
        // A close frame is a goodbye even when the client drops the socket before the
        // answer to it goes out (the read then ends with a write error, not "closed").
        self->_ws.control_callback([raw = self.get()](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::close) raw->_closeFrameSeen = true;
        });
        self->_ws.async_accept(*request, [self, request](beast::error_code ec) { self->OnAccept(ec); });
    });
}

void RealtimeSession::OnAccept(beast::error_code ec) {
    if (ec) {
        _service->ClosedUnnamed(_id);  // never a client of the rules
        return;
    }
    _accepted = true;
    // A connection that never says who it is does not hold a socket for long.
    _helloTimer.expires_after(_service->Settings().HelloTimeout);
    _helloTimer.async_wait([self = shared_from_this()](beast::error_code timerError) {
        if (timerError || self->_authenticated) return;
        self->CloseAfter(Protocol::EncodeRefusal({"Timeout", "no connect message arrived in time"}),
                         websocket::close_code::policy_error, "no connect message");
    });
    Read();
}

void RealtimeSession::Read() {
    _ws.async_read_some(net::buffer(_piece),
                        beast::bind_front_handler(&RealtimeSession::OnRead, shared_from_this()));
}

void RealtimeSession::OnRead(beast::error_code ec, std::size_t bytes) {
    if (ec) {
        // A close frame from the client is a goodbye, and so is a broken frame (bad UTF-8,
        // 1007; a protocol error, 1002; an oversized message, 1009): the stream has closed
        // with that code. A lost or cut connection may come back.
        const bool websocketEnd = ec.category() == websocket::make_error_code(websocket::error::closed).category();
        Finish(_closeFrameSeen || websocketEnd);
        return;
    }
    // The stream itself refuses a message over read_message_max, so _message stays bounded.
    _message.append(_piece.data(), bytes);
    if (!_ws.is_message_done()) return Read();
    std::string text = std::exchange(_message, {});
    if (!_ws.got_text()) {
        if (_authenticated) _service->CountRequest(_id);
        Strike("binary frames are not part of the protocol; send JSON text");
    } else if (!HandleText(text)) {
        return;  // enough wait at the service: it reads on as it takes them
    }
    Read();
}

void RealtimeSession::Hello(const std::optional<Protocol::Refusal>& refusal) {
    if (refusal) {
        _goodbye = true;
        CloseAfter(Protocol::EncodeRefusal(*refusal), websocket::close_code::policy_error, refusal->Cause);
    } else {
        _authenticated = true;
        _helloTimer.cancel();
    }
    Read();  // the close answer ends the read loop
}

bool RealtimeSession::TakeToken() {
    const double rate = _service->Settings().MessagesPerSecond;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - _lastRefill).count();
    _lastRefill = now;
    _tokens = std::min(2 * rate, _tokens + elapsed * rate);
    if (_tokens < 1) return false;
    _tokens -= 1;
    return true;
}

void RealtimeSession::Strike(const std::string& message) {
    Enqueue(Protocol::EncodeError({message}));
    const auto now = std::chrono::steady_clock::now();
    _strikes.push_back(now);
    std::erase_if(_strikes, [&](auto at) { return now - at > _service->Settings().StrikeWindow; });
    if (static_cast<int>(_strikes.size()) >= _service->Settings().MaxStrikes) {
        _goodbye = true;
        CloseAfter(Protocol::EncodeRefusal({"TooManyBadMessages", "too many malformed or refused messages"}),
                   websocket::close_code::policy_error, "too many bad messages");
        EndSession();
    }
}

bool RealtimeSession::HandleText(const std::string& text) {
    if (_finished) return true;
    // Every message after the hello is counted; Handle counts it under the same lock as it
    // handles it, the other paths here.
    if (!TakeToken()) {
        if (_authenticated) _service->CountRequest(_id);
        Strike("rate limit: at most " + std::to_string(static_cast<int>(_service->Settings().MessagesPerSecond)) +
               " messages a second; this one was dropped");
        return true;
    }
    auto decoded = Protocol::DecodeRequest(text);
    if (const auto* error = std::get_if<Protocol::ProtocolError>(&decoded)) {
        if (_authenticated) _service->CountRequest(_id);
        Strike(error->Message);
        return true;
    }
    Protocol::Request& request = std::get<Protocol::Request>(decoded);
    const bool hello = std::holds_alternative<Protocol::ConnectRequest>(request) ||
                       std::holds_alternative<Protocol::ResumeRequest>(request);
    if (!_authenticated) {
        if (!hello) {
            _goodbye = true;
            CloseAfter(Protocol::EncodeRefusal({"NotConnected", "the first message must be connect or resume"}),
                       websocket::close_code::policy_error, "not connected");
            return true;
        }
        if (const auto* connect = std::get_if<Protocol::ConnectRequest>(&request)) {
            // The credentials are read from the database on its own threads; nothing more is
            // read from this connection until they are checked.
            _service->Connect(shared_from_this(), *connect,
                              [self = shared_from_this()](std::optional<Protocol::Refusal> refusal) {
                                  net::dispatch(self->_ws.get_executor(),
                                                [self, refusal = std::move(refusal)] { self->Hello(refusal); });
                              });
            return false;
        }
        _service->Resume(shared_from_this(), std::get<Protocol::ResumeRequest>(request),
                         [self = shared_from_this()](std::optional<Protocol::Refusal> refusal) {
                             net::dispatch(
                                 self->_ws.get_executor(),
                                 [self, refusal = std::move(refusal)] { self->Hello(refusal); });
                         });
        return false;
    }
    if (hello) {
        _service->CountRequest(_id);
        Strike("already connected");
        return true;
    }
    if (std::holds_alternative<Protocol::DisconnectRequest>(request)) {
        _service->CountRequest(_id);
        _goodbye = true;
        CloseAfter({}, websocket::close_code::normal, "goodbye");
        EndSession();
        return true;
    }
    // The service keeps this client's requests in order; reading goes on while few wait.
    const bool readOn = _waiting.fetch_add(1) + 1 < MaxWaiting;
    _service->Handle(shared_from_this(), request);
    return readOn;
}

// The read that stopped at MaxWaiting goes on; exactly one take sees the count come down
// from there.
void RealtimeSession::Taken() {
    if (_waiting.fetch_sub(1) == MaxWaiting)
        net::post(_ws.get_executor(), [self = shared_from_this()] { self->Read(); });
}

void RealtimeSession::Deliver(RoomRules::Delivery delivery, bool replay) {
    net::post(_ws.get_executor(), [self = shared_from_this(), delivery = std::move(delivery),
                                   replay] {
        self->Queue(Frame{std::make_shared<const std::string>(Protocol::EncodeDelivery(delivery)),
                          delivery.Sequence, replay});
    });
}

void RealtimeSession::Deliver(std::shared_ptr<const std::string> text) {
    net::post(_ws.get_executor(),
              [self = shared_from_this(), text = std::move(text)] { self->Queue(Frame{text}); });
}

void RealtimeSession::Queue(Frame frame) {
    std::unique_lock lock(_queueLock);
    QueueLocked(lock, std::move(frame));
}

// May unlock (to cut the connection off when the queue is full).
void RealtimeSession::QueueLocked(std::unique_lock<std::mutex>& lock, Frame frame) {
    if (_closing) return;
    // A resumption's replay may exceed the limit by itself (it is bounded by what the service
    // keeps); only what is queued beyond it counts.
    if (!frame.Replay && _queuedBytes - _replayBytes + frame.Text->size() > _service->Settings().MaxQueuedBytes) {
        // Too far behind: cut it off rather than let its backlog grow; its seat waits for a
        // resumption like any lost connection.
        _closing = true;
        lock.unlock();
        Cut();
        return;
    }
    _queuedBytes += frame.Text->size();
    if (frame.Replay) _replayBytes += frame.Text->size();
    _queue.push_back(std::move(frame));
    if (_writing) return;
    _writing = true;
    net::post(_ws.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
}

void RealtimeSession::CloseAfter(std::string lastText, websocket::close_code code, std::string reason) {
    std::unique_lock lock(_queueLock);
    if (_closing) return;
    // Notices still on their way to this strand come too late, as they would behind a close.
    if (!lastText.empty()) {
        _queuedBytes += lastText.size();
        _queue.push_back(Frame{std::make_shared<const std::string>(std::move(lastText)), 0});
    }
    _closing = true;
    _closeQueued = true;
    _closeReason = websocket::close_reason(code, reason);
    if (_writing) return;
    _writing = true;
    net::post(_ws.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
}

void RealtimeSession::Cut() {
    net::post(_ws.get_executor(), [self = shared_from_this()] {
        beast::get_lowest_layer(self->_ws).close();
    });
}

void RealtimeSession::Shutdown() {
    net::post(_ws.get_executor(), [self = shared_from_this()] {
        self->_goodbye = true;
        // Still in the handshake: no frame can be sent yet.
        if (!self->_accepted) {
            beast::get_lowest_layer(self->_ws).close();
            return;
        }
        self->CloseAfter(Protocol::EncodeRefusal({"ServerStopping", "the server is stopping"}),
                         websocket::close_code::going_away, "server stopping");
        self->EndSession();
    });
}

void RealtimeSession::Replaced() {
    net::post(_ws.get_executor(), [self = shared_from_this()] {
        // The service has already given the seat to the new session.
        self->_goodbye = true;
        self->_ended = true;
        self->CloseAfter(Protocol::EncodeRefusal({"SessionReplaced",
                                                  "this account connected again elsewhere; this session has ended"}),
                         websocket::close_code::policy_error, "SessionReplaced");
    });
}

void RealtimeSession::EndSession() {
    if (!_authenticated || _ended) return;
    _ended = true;
    _service->Closed(_id, true);
}

// At most one write (or the closing handshake) is in flight; the queue holds the rest.
void RealtimeSession::WriteNext() {
    std::unique_lock lock(_queueLock);
    if (_queueHead == _queue.size()) {
        if (_closeQueued) {
            _closeQueued = false;
            const websocket::close_reason reason = _closeReason;
            lock.unlock();
            _ws.async_close(reason, [self = shared_from_this()](beast::error_code) {
                // The read loop ends with the close answer (or the timeout) and finishes.
            });
            return;
        }
        _writing = false;
        return;
    }
    std::shared_ptr<const std::string> front = _queue[_queueHead].Text;
    lock.unlock();
    _ws.text(true);
    _ws.async_write(net::buffer(*front),
                    [self = shared_from_this(), front](beast::error_code ec, std::size_t bytes) {
                        self->OnWrite(ec, bytes);
                    });
}

void RealtimeSession::OnWrite(beast::error_code ec, std::size_t) {
    {
        std::lock_guard lock(_queueLock);
        Frame& written = _queue[_queueHead++];
        _queuedBytes -= written.Text->size();
        if (written.Replay) _replayBytes -= written.Text->size();
        if (!ec) NoteWritten(written);
        written.Text.reset();
        if (_queueHead == _queue.size()) {
            _queue.clear();
            _queueHead = 0;
            if (_queue.capacity() > 64) _queue.shrink_to_fit();  // after a burst
        } else if (_queueHead >= 64 && 2 * _queueHead >= _queue.size()) {
            // A queue that never quite empties drops its written half now and then.
            _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(_queueHead));
            _queueHead = 0;
        }
        if (ec) {
            _closing = true;  // the read side reports the end
            _queue.clear();
            _queueHead = 0;
            _queuedBytes = 0;
            _replayBytes = 0;
            _writing = false;
            return;
        }
    }
    WriteNext();
}

// A notice has gone out once the client's side has acknowledged its bytes: what is still in
// this socket's send queue is lost with the connection. The count of bytes written is a lower
// bound (the smallest frame header, no control frames), so the estimate errs on keeping more.
void RealtimeSession::NoteWritten(const Frame& frame) {
    _bytesWritten += frame.Text->size() + 2;
    if (frame.Sequence > 0) _unacknowledged.emplace_back(_bytesWritten, frame.Sequence);
    int pending = 0;
    auto& socket = beast::get_lowest_layer(_ws).socket();
    if (!socket.is_open() || ioctl(socket.native_handle(), SIOCOUTQ, &pending) != 0 || pending < 0) return;
    const std::uint64_t acknowledged =
        _bytesWritten > static_cast<std::uint64_t>(pending) ? _bytesWritten - static_cast<std::uint64_t>(pending) : 0;
    std::size_t done = 0;
    while (done < _unacknowledged.size() && _unacknowledged[done].first <= acknowledged) ++done;
    if (done == 0) return;
    _sentThrough.store(_unacknowledged[done - 1].second, std::memory_order_relaxed);
    _unacknowledged.erase(_unacknowledged.begin(), _unacknowledged.begin() + static_cast<std::ptrdiff_t>(done));
}

void RealtimeSession::Finish(bool onPurpose) {
    if (_finished) return;
    _finished = true;
    _helloTimer.cancel();
    {
        std::lock_guard lock(_queueLock);
        _closing = true;
    }
    if (!_authenticated)
        _service->ClosedUnnamed(_id);
    else if (!_ended)
        _service->Closed(_id, onPurpose || _goodbye, SentThrough());
}

}  // namespace Server
