#pragma once
// One connection to Redis for commands, shared by the threads of a node (a mutex keeps one
// command on the wire at a time). A connection that broke is made again on the next call,
// so a Redis restart costs the calls made while it is down and nothing after: those calls
// throw RedisUnavailable, which names the address and what failed.
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/redis/redis_address.h"
#include "server/redis/redis_reply.h"

struct redisContext;

namespace Redis {

// Redis could not be reached, or the connection broke during the call.
class RedisUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Redis answered the command with an error (a wrong type, a script error, ...).
class RedisCommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RedisConnection {
public:
    // Connects at the first call, not here. `timeout` bounds connecting and each reply.
    explicit RedisConnection(RedisAddress address,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // One command, e.g. {"SET", key, value}; its reply. Throws RedisUnavailable or
    // RedisCommandError. A command is never sent twice: one that may have reached Redis
    // before the connection broke is reported as failed, not retried.
    RedisReply Command(const std::vector<std::string>& args);
    // Several commands written at once, their replies in order (an error reply stays in its
    // place as a RedisReply of kind Error rather than throwing).
    std::vector<RedisReply> Pipeline(const std::vector<std::vector<std::string>>& commands);

    // True once a call has succeeded and none has failed since.
    bool Healthy() const;
    const RedisAddress& Address() const { return _address; }

private:
    void EnsureConnectedLocked();
    void DropLocked();
    [[noreturn]] void FailLocked(const std::string& what);

    RedisAddress _address;
    std::chrono::milliseconds _timeout;
    mutable std::mutex _mutex;
    redisContext* _context = nullptr;
    bool _healthy = false;
};

// Connects a hiredis context (blocking), authenticates and selects the database. Throws
// RedisUnavailable. Shared with the subscriber, which needs its own connection.
redisContext* ConnectRedis(const RedisAddress& address, std::chrono::milliseconds timeout);

}  // namespace Redis
