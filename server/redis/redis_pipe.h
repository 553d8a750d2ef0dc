#pragma once
// Commands sent without waiting for their replies: a thread of its own writes everything
// queued since its last write in one go (a pipeline) and reads the replies after. For the
// hot paths (a move relayed to another node, a room's state written after each move), where
// a round trip per command under a lock would cap a node at a few ten thousand a second.
// Thread-safe. While Redis is down, commands are refused at once (Send returns false) and
// the ones in flight when it went get their callback with nullptr.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/redis/redis_address.h"
#include "server/redis/redis_reply.h"

struct redisContext;

namespace Redis {

class RedisPipe {
public:
    // Called on the pipe's thread with the reply, or nullptr when it never came.
    using Done = std::function<void(const RedisReply*)>;

    explicit RedisPipe(RedisAddress address,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~RedisPipe();  // sends what is queued, then stops
    RedisPipe(const RedisPipe&) = delete;
    RedisPipe& operator=(const RedisPipe&) = delete;

    // Queues one command. False (and no callback) when Redis is known to be down; a new
    // connection is tried at most every `retry` (below), so a down Redis costs nothing here.
    bool Send(std::vector<std::string> command, Done done = {});
    bool Publish(std::string channel, std::string payload) {
        return Send({"PUBLISH", std::move(channel), std::move(payload)});
    }
    bool Up() const;
    // Commands refused or lost since the start.
    std::uint64_t Failed() const;

    static constexpr std::chrono::milliseconds retry{250};

private:
    struct Item {
        std::vector<std::string> command;
        Done done;
    };
    void Run();
    bool WriteBatch(std::vector<Item>& batch);

    RedisAddress _address;
    std::chrono::milliseconds _timeout;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<Item> _queue;
    bool _stopping = false;
    bool _up = true;  // until a connection fails: the first commands try
    std::chrono::steady_clock::time_point _nextTry{};
    std::uint64_t _failed = 0;
    redisContext* _context = nullptr;  // the pipe's thread only
    std::thread _thread;
};

}  // namespace Redis
