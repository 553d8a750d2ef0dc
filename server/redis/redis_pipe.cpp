/*
 * Hands commands from many threads to one worker thread, which sends them to Redis in batches.
 * Send appends to a queue under the mutex and wakes Run, which takes the whole queue, lets
 * WriteBatch do the network work without the lock, and then records the outcome in _up, _failed
 * and _nextTry. Send reads those fields to decide whether to refuse a command at once.
 */
#include "server/redis/redis_pipe.h"

#include <hiredis/hiredis.h>  // redisAppendCommandArgv, redisGetReply

#include "server/redis/redis_connection.h"
#include "redis_wire.h"

namespace Redis {

// The thread starts from the last declared member, so the queue, mutex and flags that Run uses
// already exist.
RedisPipe::RedisPipe(RedisAddress address, std::chrono::milliseconds timeout)
    : _address(std::move(address)), _timeout(timeout), _thread([this] { Run(); }) {}

RedisPipe::~RedisPipe() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
    if (_context) redisFree(_context);
}

bool RedisPipe::Send(std::vector<std::string> command, Done done) {
    {
        std::lock_guard lock(_mutex);
        // After a failure commands are refused until _nextTry; the first one let through after
        // that makes the worker try to connect again.
        if (!_up && std::chrono::steady_clock::now() < _nextTry) {
            ++_failed;
            return false;
        }
        _queue.push_back({std::move(command), std::move(done)});
    }
    _wake.notify_one();
    return true;
}

bool RedisPipe::Up() const {
    std::lock_guard lock(_mutex);
    return _up;
}

std::uint64_t RedisPipe::Failed() const {
    std::lock_guard lock(_mutex);
    return _failed;
}

void RedisPipe::Run() {
    std::vector<Item> batch;
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping, nothing left
            // The batch is empty here, so the swap leaves an empty queue and Send is held up only
            // for a moment.
            batch.swap(_queue);
        }
        bool ok = WriteBatch(batch);
        {
            std::lock_guard lock(_mutex);
            _up = ok;
            if (!ok) {
                // WriteBatch has erased the answered items, so with 10 sent and 4 answered this
                // adds 6, and only those 6 get nullptr below.
                _failed += batch.size();
                _nextTry = std::chrono::steady_clock::now() + retry;
            }
        }
        if (!ok)
            for (auto& item : batch)
                if (item.done) item.done(nullptr);
        batch.clear();
    }
}

// Writes the batch and reads its replies; false when the connection failed on the way
// (the callbacks already called keep their replies, the rest are the caller's to fail).
bool RedisPipe::WriteBatch(std::vector<Item>& batch) {
    if (_context && PeerClosed(_context->fd)) {
        redisFree(_context);
        _context = nullptr;
    }
    if (!_context) {
        try {
            _context = ConnectRedis(_address, _timeout);
        } catch (const RedisUnavailable&) {
            return false;
        }
    }
    for (auto& item : batch) {
        ArgvView argv(item.command);
        redisAppendCommandArgv(_context, argv.Count(), argv.Pointers(), argv.Lengths());
    }
    std::size_t answered = 0;
    for (; answered < batch.size(); ++answered) {
        void* raw = nullptr;
        if (redisGetReply(_context, &raw) != REDIS_OK || !raw) break;
        RedisReply reply = CopyReply(static_cast<redisReply*>(raw));
        freeReplyObject(raw);
        // Callbacks run without the mutex held, so one may call Send itself.
        if (batch[answered].done) batch[answered].done(&reply);
    }
    if (answered == batch.size()) return true;
    // Later replies could no longer be matched to their commands, so the context is given up.
    redisFree(_context);
    _context = nullptr;
    batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(answered));
    return false;
}

}  // namespace Redis
