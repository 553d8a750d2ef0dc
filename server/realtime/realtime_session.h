#pragma once
// One WebSocket connection of the realtime service. It reads one message at a time on its
// strand, checks size, rate and shape, and hands requests to the service, which takes them
// in order; once MaxWaiting of them wait there, reading waits for the service. Outgoing messages
// wait in a bounded queue with at most one write in flight; a reader that falls too far
// behind is cut off (its seat waits for a resumption like any dropped connection), so it
// never holds up the others. The session keeps itself alive through its pending operations.
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "room_rules/protocol/room_protocol.h"
#include "room_rules/room_notices.h"

namespace Server {

class RealtimeService;

class RealtimeSession : public std::enable_shared_from_this<RealtimeSession> {
public:
    // place: the connection's place under the server's connection limits, held to the end.
    RealtimeSession(std::shared_ptr<RealtimeService> service, RoomRules::ClientId id,
                    boost::beast::tcp_stream&& stream, std::shared_ptr<void> place = nullptr);

    void Run(boost::beast::http::request<boost::beast::http::string_body>&& upgrade);

    RoomRules::ClientId Id() const { return _id; }

    // Requests handed to the service and not yet taken by it, at most: a client cannot pile
    // up more behind a slow one, and its socket's own buffers hold the rest back.
    static constexpr int MaxWaiting = 16;
    // Thread-safe: the service has taken one of this session's requests.
    void Taken();

    // Thread-safe: a notice of the service, encoded and queued on this session's strand, so
    // notices posted from one strand are queued in the order they were posted. replay: part
    // of a resumption's answer, which may go past the queue limit by itself. A full queue
    // cuts the connection off.
    void Deliver(RoomRules::Delivery delivery, bool replay = false);
    // Thread-safe: the same, already encoded (the lobby's updates go to many sessions).
    void Deliver(std::shared_ptr<const std::string> text);
    // Thread-safe: sends this last text (if any), then closes with the code and reason.
    void CloseAfter(std::string lastText, boost::beast::websocket::close_code code, std::string reason);
    // Thread-safe: drops the connection at once (no close handshake).
    void Cut();
    // Thread-safe: the server stops; the client is told and its seat is given up.
    void Shutdown();
    // Thread-safe: a new connect of the same account took this session's place (and seat);
    // the client is told SessionReplaced and the connection closes.
    void Replaced();
    // Thread-safe: the last sequenced notice that has reached the client's side (written and
    // acknowledged by its TCP; known as of the last write).
    std::uint64_t SentThrough() const { return _sentThrough.load(std::memory_order_relaxed); }

private:
    struct Frame {
        std::shared_ptr<const std::string> Text;
        std::uint64_t Sequence = 0;
        bool Replay = false;  // part of a resumption's answer
    };

    void OnAccept(boost::beast::error_code ec);
    void Read();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    // False while the service has the message: the next read waits for its answer.
    bool HandleText(const std::string& text);
    void Hello(const std::optional<RoomRules::Protocol::Refusal>& refusal);
    void Strike(const std::string& message);
    bool TakeToken();
    // Strand only: queues one text frame.
    void Enqueue(std::string text) {
        Queue(Frame{std::make_shared<const std::string>(std::move(text))});
    }
    void Queue(Frame frame);
    void QueueLocked(std::unique_lock<std::mutex>& lock, Frame frame);
    void WriteNext();
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void NoteWritten(const Frame& frame);  // under _queueLock
    void Finish(bool onPurpose);
    // Strand only: the service ends this session now (a goodbye or a refusal): its seat is
    // freed at once and it cannot be resumed, whatever the socket does next.
    void EndSession();

    std::shared_ptr<RealtimeService> _service;
    std::shared_ptr<void> _place;
    RoomRules::ClientId _id;
    boost::beast::websocket::stream<boost::beast::tcp_stream> _ws;
    // Messages are read a piece at a time into a small buffer inside the session and put
    // together in _message, which is handed on whole: an idle connection then holds no
    // read buffer of its own on the heap (a dynamic buffer would keep 1.5 KB waiting).
    std::array<char, 512> _piece;
    std::string _message;  // the message being read
    boost::asio::steady_timer _helloTimer;
    bool _accepted = false;       // strand only: the WebSocket handshake is done
    bool _authenticated = false;  // strand only
    bool _finished = false;       // strand only

    // Rate limit: a token bucket (strand only).
    double _tokens = 0;
    std::chrono::steady_clock::time_point _lastRefill;
    // Vectors, not deques: an empty deque still holds a block of its own, and most
    // connections are idle.
    std::vector<std::chrono::steady_clock::time_point> _strikes;  // at most MaxStrikes

    std::mutex _queueLock;  // guards the fields below
    std::vector<Frame> _queue;  // from _queueHead on
    std::size_t _queueHead = 0;
    std::size_t _queuedBytes = 0;
    std::size_t _replayBytes = 0;  // of _queuedBytes
    bool _writing = false;
    bool _closing = false;  // no more frames are queued
    bool _closeQueued = false;
    boost::beast::websocket::close_reason _closeReason;
    bool _goodbye = false;  // strand only: the client said it leaves, or was put out
    bool _ended = false;    // strand only: the service has let go of this client
    bool _closeFrameSeen = false;  // strand only: the client sent a close frame
    std::atomic<int> _waiting{0};  // requests handed to the service, not yet taken
    std::atomic<std::uint64_t> _sentThrough{0};  // written and acknowledged by the client's side
    std::uint64_t _bytesWritten = 0;             // under _queueLock
    std::vector<std::pair<std::uint64_t, std::uint64_t>> _unacknowledged;  // (bytes so far, sequence)
};

}  // namespace Server
