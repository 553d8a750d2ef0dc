#pragma once
// The real draughts-server for realtime tests (started through the server tests' fixture),
// accounts logged in over its HTTP API with their realtime tokens, and a small blocking
// WebSocket client that speaks the protocol's JSON frames by hand, so tests can also send
// what no well-behaved client would.
#include <boost/asio/strand.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "../app/server_fixture.h"

namespace RealtimeTests {

using namespace ServerTests;
namespace websocket = beast::websocket;

struct Account {
    std::string Id;
    std::string Token;
    std::string Ticket;  // the HTTP session's
};

// A fresh device login and its realtime token.
inline Account LogIn(unsigned short port, const std::string& device) {
    Reply login = Send(port, http::verb::post, "/v1/login/device", json{{"device_id", device}}.dump());
    if (login.Status != 200) throw std::runtime_error("login failed: " + login.Raw);
    Reply token = Send(port, http::verb::post, "/v1/realtime-token", json{{"app_id", "draughts-realtime"}}.dump(),
                       login.Body["session_ticket"].get<std::string>());
    if (token.Status != 200) throw std::runtime_error("token failed: " + token.Raw);
    return {login.Body["account_id"].get<std::string>(), token.Body["token"].get<std::string>(),
            login.Body["session_ticket"].get<std::string>()};
}

// Runs its socket on a thread of its own: a read is always pending (unless the client plays a
// stalled reader), messages wait in a queue for the test, and writes go one at a time.
class RawClient {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer; reading false never reads (a
    // stalled reader whose buffers fill up).
    explicit RawClient(unsigned short port, int receiveBuffer = 0, bool reading = true)
        : _ws(net::make_strand(_ioc)), _work(net::make_work_guard(_ioc)) {
        auto& socket = beast::get_lowest_layer(_ws).socket();
        socket.open(net::ip::tcp::v4());
        if (receiveBuffer > 0) socket.set_option(net::socket_base::receive_buffer_size(receiveBuffer));
        socket.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        _ws.handshake("127.0.0.1", "/v1/realtime");
        _thread = std::thread([this] { _ioc.run(); });
        if (reading) net::post(_ws.get_executor(), [this] { Read(); });
    }
    ~RawClient() {
        net::post(_ws.get_executor(), [this] {
            beast::error_code ignored;
            beast::get_lowest_layer(_ws).socket().close(ignored);
        });
        _work.reset();
        _thread.join();
    }

    void SendText(const std::string& text) {
        net::post(_ws.get_executor(), [this, text] {
            _outbox.push_back(text);
            if (_outbox.size() == 1) Write();
        });
    }
    void Send(const json& message) { SendText(message.dump()); }

    // The next message within the time, or none (then Closed() may say why).
    std::optional<json> Next(std::chrono::milliseconds within = std::chrono::milliseconds(3000)) {
        std::unique_lock lock(_lock);
        _arrived.wait_for(lock, within, [&] { return !_inbox.empty() || _closed; });
        if (_inbox.empty()) return std::nullopt;
        json front = std::move(_inbox.front());
        _inbox.pop_front();
        return front;
    }

    // Reads until a message of this type; the skipped ones stay for later.
    std::optional<json> Expect(const std::string& type, std::chrono::milliseconds within = std::chrono::milliseconds(10000)) {
        std::unique_lock lock(_lock);
        std::optional<json> found;
        _arrived.wait_for(lock, within, [&] {
            for (auto it = _inbox.begin(); it != _inbox.end(); ++it) {
                if ((*it)["type"] == type) {
                    found = std::move(*it);
                    _inbox.erase(it);
                    return true;
                }
            }
            return _closed;
        });
        return found;
    }

    // Every message that arrives within the time (and those waiting).
    std::vector<json> Drain(std::chrono::milliseconds within) {
        std::this_thread::sleep_for(within);
        std::lock_guard lock(_lock);
        std::vector<json> all(_inbox.begin(), _inbox.end());
        _inbox.clear();
        return all;
    }

    // Waits for the end of the connection.
    bool WaitClosed(std::chrono::milliseconds within = std::chrono::milliseconds(3000)) {
        std::unique_lock lock(_lock);
        return _arrived.wait_for(lock, within, [&] { return _closed; });
    }

    void Connect(const Account& account, const std::string& version = "1.0", const std::string& nick = "") {
        Send({{"op", "connect"}, {"gameVersion", version}, {"userId", account.Id}, {"token", account.Token},
              {"nickName", nick}});
    }
    // Connects and reads up to the lobby's room list; returns the resume token.
    std::string Enter(const Account& account) {
        Connect(account);
        auto welcome = Expect("welcome");
        if (!welcome) throw std::runtime_error("no welcome");
        if (!Expect("roomList")) throw std::runtime_error("no room list");
        Drain(std::chrono::milliseconds(0));
        return (*welcome)["resumeToken"].get<std::string>();
    }

    // Tears the TCP connection down without a close frame, as a lost network would.
    void Break() {
        net::post(_ws.get_executor(), [this] {
            beast::error_code ignored;
            beast::get_lowest_layer(_ws).socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
            beast::get_lowest_layer(_ws).socket().close(ignored);
        });
        WaitClosed();
    }
    void CloseCleanly() {
        net::post(_ws.get_executor(), [this] {
            _ws.async_close(websocket::close_code::normal, [](beast::error_code) {});
        });
        WaitClosed();
    }
    // The read that is pending still takes one message; then nothing more is read, so a
    // close from the service stays unanswered while the socket stays open.
    void PauseReading() { _paused = true; }
    // Bytes straight onto the socket, past the WebSocket layer: frames no client library
    // would send. Returns once they are written.
    void SendRaw(const std::string& bytes, bool thenDrop = false) {
        std::promise<void> done;
        net::post(_ws.get_executor(), [&] {
            beast::error_code ignored;
            net::write(beast::get_lowest_layer(_ws).socket(), net::buffer(bytes), ignored);
            if (thenDrop) beast::get_lowest_layer(_ws).socket().close(ignored);
            done.set_value();
        });
        done.get_future().wait();
    }
    // A masked client frame (opcode 1: text, 8: close) with a payload under 126 bytes.
    static std::string ClientFrame(unsigned opcode, const std::string& payload) {
        std::string frame;
        frame += static_cast<char>(0x80 | opcode);
        frame += static_cast<char>(0x80 | payload.size());
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        frame.append(mask, 4);
        for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
        return frame;
    }
    bool Closed() {
        std::lock_guard lock(_lock);
        return _closed;
    }
    std::string CloseReason() {
        std::lock_guard lock(_lock);
        return _closeReason;
    }
    // The close code the service sent (0 when the connection ended without a close frame).
    int CloseCode() {
        std::lock_guard lock(_lock);
        return _closeCode;
    }
    std::uint64_t LastSequence() {
        std::lock_guard lock(_lock);
        return _lastSequence;
    }

private:
    void Read() {
        _ws.async_read(_buffer, [this](beast::error_code ec, std::size_t) {
            std::lock_guard lock(_lock);
            if (ec) {
                _closed = true;
                _closeReason = _ws.reason().reason.c_str();
                _closeCode = _ws.reason().code;
                _arrived.notify_all();
                return;
            }
            json message = json::parse(beast::buffers_to_string(_buffer.data()), nullptr, false);
            _buffer.consume(_buffer.size());
            if (message.is_object() && message.value("seq", 0ull) > 0) _lastSequence = message["seq"].get<std::uint64_t>();
            _inbox.push_back(std::move(message));
            _arrived.notify_all();
            if (!_paused) net::post(_ws.get_executor(), [this] { Read(); });
        });
    }
    void Write() {
        _ws.text(true);
        _ws.async_write(net::buffer(_outbox.front()), [this](beast::error_code ec, std::size_t) {
            _outbox.pop_front();
            if (ec) {
                _outbox.clear();
                return;
            }
            if (!_outbox.empty()) Write();
        });
    }

    net::io_context _ioc;
    websocket::stream<beast::tcp_stream> _ws;
    net::executor_work_guard<net::io_context::executor_type> _work;
    std::thread _thread;
    beast::flat_buffer _buffer;
    std::deque<std::string> _outbox;  // strand only

    std::mutex _lock;
    std::condition_variable _arrived;
    std::deque<json> _inbox;
    bool _closed = false;
    std::string _closeReason;
    int _closeCode = 0;
    std::uint64_t _lastSequence = 0;
    std::atomic<bool> _paused{false};
};

inline json TwoSeatRoom(const std::string& group, const std::string& rule) {
    return {{"op", "createRoom"},
            {"maxPlayers", 2},
            {"properties", {{"GameRoomGroupId", group}, {"BoardSize", rule}}},
            {"lobbyProperties", {"GameRoomGroupId", "BoardSize"}}};
}

inline json JoinRandom(const std::string& group, const std::string& rule) {
    return {{"op", "joinRandom"},
            {"expectedProperties", {{"GameRoomGroupId", group}, {"BoardSize", rule}}},
            {"expectedMaxPlayers", 2}};
}

}  // namespace RealtimeTests
