/*
 * Runs blocking Redis commands over a single hiredis context, opened on demand and guarded by a
 * mutex. Command and Pipeline take the lock, make sure a live context exists, send through an
 * ArgvView and copy each reply into a RedisReply before freeing the hiredis one. A transport
 * failure goes through FailLocked, which drops the context so that the next call connects anew.
 * ConnectRedis stands outside the class and hands its caller a context that the caller must free.
 */
#include "server/redis/redis_connection.h"

#include <csignal>

#include <hiredis/hiredis.h>  // redisConnectWithTimeout, redisCommandArgv

#include "redis_wire.h"

namespace Redis {

RedisConnection::RedisConnection(RedisAddress address, std::chrono::milliseconds timeout)
    : _address(std::move(address)), _timeout(timeout) {}

RedisConnection::~RedisConnection() {
    std::lock_guard lock(_mutex);
    DropLocked();
}

bool RedisConnection::Healthy() const {
    std::lock_guard lock(_mutex);
    return _healthy;
}

// The pointer must become null along with the free: EnsureConnectedLocked connects only when it is
// null, and a second drop would free the same context twice.
void RedisConnection::DropLocked() {
    if (_context) redisFree(_context);
    _context = nullptr;
}

void RedisConnection::FailLocked(const std::string& what) {
    std::string message = "Redis at ";
    message.append(_address.Describe()).append(": ").append(what);
    DropLocked();
    _healthy = false;
    throw RedisUnavailable(message);
}

void RedisConnection::EnsureConnectedLocked() {
    // A connection Redis closed while idle (a restart) reads as end of file: make a new one
    // before sending, so the first call after a restart does not fail for nothing.
    if (_context && PeerClosed(_context->fd)) DropLocked();
    if (_context) return;
    try {
        _context = ConnectRedis(_address, _timeout);
    } catch (const RedisUnavailable&) {
        _healthy = false;
        throw;
    }
}

RedisReply RedisConnection::Command(const std::vector<std::string>& args) {
    std::lock_guard lock(_mutex);
    EnsureConnectedLocked();
    ArgvView argv(args);
    auto* raw = static_cast<redisReply*>(
        redisCommandArgv(_context, argv.Count(), argv.Pointers(), argv.Lengths()));
    // The error text lives inside the context, but it is turned into a std::string for this call
    // before DropLocked frees that context.
    if (!raw) FailLocked(_context->errstr[0] ? _context->errstr : "the connection broke");
    RedisReply reply = CopyReply(raw);
    freeReplyObject(raw);
    _healthy = true;
    // An error reply came over a working connection, so the context is kept and health stays true.
    if (reply.IsError()) throw RedisCommandError(reply.text);
    return reply;
}

std::vector<RedisReply> RedisConnection::Pipeline(
    const std::vector<std::vector<std::string>>& commands) {
    std::lock_guard lock(_mutex);
    EnsureConnectedLocked();
    // Appending only fills the output buffer of hiredis; the first redisGetReply below writes it
    // out and then waits for replies.
    for (const auto& args : commands) {
        ArgvView argv(args);
        if (redisAppendCommandArgv(_context, argv.Count(), argv.Pointers(), argv.Lengths()) !=
            REDIS_OK)
            FailLocked("out of memory for the pipeline");
    }
    std::vector<RedisReply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        // A failure here discards the replies already read: the caller gets only the exception,
        // though Redis may have run some of the commands.
        if (redisGetReply(_context, &raw) != REDIS_OK || !raw)
            FailLocked(_context->errstr[0] ? _context->errstr : "the connection broke");
        replies.push_back(CopyReply(static_cast<redisReply*>(raw)));
        freeReplyObject(raw);
    }
    _healthy = true;
    return replies;
}

redisContext* ConnectRedis(const RedisAddress& address, std::chrono::milliseconds timeout) {
    // hiredis writes with send() without MSG_NOSIGNAL: a Redis that went away must fail the
    // call, not end the process.
    static std::once_flag ignorePipe;
    std::call_once(ignorePipe, [] { signal(SIGPIPE, SIG_IGN); });
    // A timeout of 1500 ms becomes 1 second and 500000 microseconds.
    timeval tv{static_cast<time_t>(timeout.count() / 1000),
               static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
    redisContext* context =
        address.socketPath.empty()
            ? redisConnectWithTimeout(address.host.c_str(), address.port, tv)
            : redisConnectUnixWithTimeout(address.socketPath.c_str(), tv);
    // Frees the context before throwing, since no caller owns it yet. It never returns normally;
    // the pointer type only lets it stand in a return statement.
    auto fail = [&](const std::string& what) -> redisContext* {
        std::string message = "Redis at ";
        message.append(address.Describe()).append(": ").append(what);
        if (context) redisFree(context);
        throw RedisUnavailable(message);
    };
    if (!context) return fail("out of memory");
    if (context->err) return fail(context->errstr);
    if (redisSetTimeout(context, tv) != REDIS_OK) return fail("cannot set the reply timeout");
    auto setUp = [&](std::vector<std::string> args) {
        ArgvView argv(args);
        auto* raw = static_cast<redisReply*>(
            redisCommandArgv(context, argv.Count(), argv.Pointers(), argv.Lengths()));
        if (!raw) fail(context->errstr[0] ? context->errstr : "the connection broke");
        bool refused = raw->type == REDIS_REPLY_ERROR;
        // The refusal text is copied because freeReplyObject releases the memory behind raw->str.
        std::string why = refused ? std::string(raw->str, raw->len) : std::string();
        freeReplyObject(raw);
        if (refused) fail(args[0] + " refused: " + why);
    };
    // AUTH goes first: a Redis that requires a password refuses SELECT until the connection is
    // authenticated.
    if (!address.password.empty()) setUp({"AUTH", address.password});
    if (address.database != 0) setUp({"SELECT", std::to_string(address.database)});
    return context;
}

}  // namespace Redis
