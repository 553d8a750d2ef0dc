#pragma once
// Redis pub/sub for a node: a connection and a thread of its own that deliver each message
// on a subscribed channel to a handler. When the connection breaks it is made again every
// 250 ms and every channel subscribed again; the state handler hears each change, so the
// node can tell whether messages may have been missed. Subscribe and Unsubscribe may be
// called from any thread; once Unsubscribe returns, no message of that channel is handed on.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/redis/redis_address.h"
#include "server/redis/redis_reply.h"

struct redisContext;

namespace Redis {

class RedisSubscriber {
public:
    // Both are called on the subscriber's thread: keep them short.
    using MessageHandler = std::function<void(const std::string& channel, std::string payload)>;
    using StateHandler = std::function<void(bool connected)>;

    RedisSubscriber(RedisAddress address, MessageHandler onMessage, StateHandler onState = {});
    ~RedisSubscriber();
    RedisSubscriber(const RedisSubscriber&) = delete;
    RedisSubscriber& operator=(const RedisSubscriber&) = delete;

    void Subscribe(const std::string& channel);
    void Unsubscribe(const std::string& channel);
    // Waits until Redis has confirmed every channel subscribed so far; false on timeout.
    bool WaitSubscribed(std::chrono::milliseconds timeout);
    bool Connected() const { return _connected.load(); }

private:
    void Run();
    bool Connect();
    void Disconnect();
    void SendPending();
    bool ReadMessages();
    void Handle(RedisReply reply);
    void SetConnected(bool connected);
    void Wake();

    RedisAddress _address;
    MessageHandler _onMessage;
    StateHandler _onState;
    int _wakeFd = -1;
    redisContext* _context = nullptr;  // the thread only
    std::atomic<bool> _connected{false};
    std::atomic<bool> _stopping{false};

    std::mutex _mutex;
    std::condition_variable _confirmedChanged;
    std::set<std::string> _channels;   // wanted
    std::set<std::string> _confirmed;  // acknowledged by Redis on this connection
    std::vector<std::pair<bool, std::string>> _pending;  // (subscribe?, channel)
    std::thread _thread;
};

}  // namespace Redis
