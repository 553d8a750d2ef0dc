#pragma once
// The realtime client over the network: a Boost.Beast WebSocket to draughts-server's
// /v1/realtime (docs/realtime-protocol.md), run on a worker thread of its own. Operations are
// called on the main thread and queued to the worker; every notification is posted back to
// Platform::MainThread().
//
// A connection that drops after the welcome is resumed by itself: the worker reconnects with
// the resume token, gets the notices it missed, sends again the requests the service had not
// received, and game code sees nothing. Only when that fails for ResumeFor does Disconnected
// fire (ClientTimeout).
//
// Make it with std::make_shared (notifications hold it weakly).
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/realtime/room_client_base.h"
#include "room_rules/protocol/room_protocol.h"

namespace Platform {

struct WebSocketRealtimeSettings {
    std::string Host = "127.0.0.1";
    unsigned short Port = 7350;
    std::chrono::milliseconds ResumeFor{15000};   // keep trying to resume this long
    std::chrono::milliseconds RetryEvery{300};    // between resume attempts
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::seconds SilenceTimeout{10};  // no frame (pings included) this long: dropped
};

class WebSocketRealtimeClient : public RoomClientBase,
                                public std::enable_shared_from_this<WebSocketRealtimeClient> {
public:
    explicit WebSocketRealtimeClient(WebSocketRealtimeSettings settings);
    ~WebSocketRealtimeClient() override;

    bool Connect(const std::string& gameVersion) override;
    void Disconnect() override;
    bool JoinRandomRoom(const RealtimeProperties& expectedProperties, int expectedMaxPlayers) override;
    bool JoinRandomOrCreateRoom(const RealtimeProperties& expectedProperties, int expectedMaxPlayers,
                                const RealtimeRoomOptions& createIfNone) override;
    bool CreateRoom(const std::string& roomName, const RealtimeRoomOptions& options) override;
    bool JoinRoom(const std::string& roomName) override;
    bool LeaveRoom() override;
    bool SetRoomOpen(bool open) override;
    bool RaiseEvent(std::uint8_t code, const RealtimeEventContent& content) override;
    bool FindFriends(const std::vector<std::string>& userIds) override;

    // Test hook: the socket is torn down as a network fault would (the client then resumes).
    void BreakConnectionForTest();
    // Test hook: how many times the connection was resumed.
    int ResumeCount() const { return _resumes.load(); }

private:
    enum class Phase { Idle, Connecting, Live, Resuming, Closing };
    using Socket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    bool SendProperties(const RealtimeProperties& properties) override;
    bool Send(const RoomRules::Protocol::Request& request);
    void PostToMain(std::function<void(WebSocketRealtimeClient&)> work);

    // Worker thread only.
    void Open();
    void OnOpened(std::uint64_t generation, boost::beast::error_code ec);
    void ReadNext(std::uint64_t generation);
    void OnMessage(std::uint64_t generation, const std::string& text);
    void WriteNext();
    void Lost(std::uint64_t generation);
    void GiveUp(RealtimeDisconnectCause cause);

    WebSocketRealtimeSettings _settings;
    boost::asio::io_context _io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> _work;
    std::thread _thread;
    std::atomic<int> _resumes{0};

    // Main thread only.
    std::uint64_t _mainGeneration = 0;  // bumped by Connect and Disconnect: older posts are stale
    bool _busy = false;                 // connecting or connected

    // Worker thread only.
    Phase _phase = Phase::Idle;
    std::uint64_t _socketGeneration = 0;
    std::uint64_t _postGeneration = 0;  // the main generation this connection serves
    std::unique_ptr<Socket> _ws;
    boost::asio::ip::tcp::resolver _resolver;
    boost::asio::steady_timer _retry;
    boost::beast::flat_buffer _buffer;
    RoomRules::Protocol::ConnectRequest _hello;
    std::string _resumeToken;
    std::uint64_t _lastSequence = 0;
    std::chrono::steady_clock::time_point _resumeUntil;
    std::string _refusal;  // the cause of the service's refusal, when one came
    std::string _helloText;
    bool _helloInFlight = false;
    // Every request after the welcome, numbered from 1; kept until a resumption shows the
    // service had them. _written: the number of the last one handed to the socket.
    std::deque<std::pair<std::uint64_t, std::string>> _requests;
    std::uint64_t _lastNumber = 0;
    std::uint64_t _written = 0;
    bool _writing = false;
};

}  // namespace Platform
