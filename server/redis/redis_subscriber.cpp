/*
 * Keeps a set of wanted channels subscribed on a Redis connection owned by one background thread.
 * Subscribe and Unsubscribe change the set and queue a request under the mutex, then wake the
 * thread through an eventfd; only the thread writes to or reads from the context while it runs.
 * Run polls the socket and the eventfd together, SendPending writes queued requests, and
 * ReadMessages passes parsed replies to Handle. Confirmations from Redis fill _confirmed, which
 * WaitSubscribed compares with the wanted set.
 */
#include "server/redis/redis_subscriber.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <hiredis/hiredis.h>  // redisBufferRead, redisGetReplyFromReader

#include "server/redis/redis_connection.h"
#include "redis_wire.h"

namespace Redis {
namespace {
constexpr std::chrono::milliseconds RECONNECT_EVERY{250};
}

RedisSubscriber::RedisSubscriber(RedisAddress address, MessageHandler onMessage, StateHandler onState)
    : _address(std::move(address)),
      _onMessage(std::move(onMessage)),
      _onState(std::move(onState)),
      _wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // Started in the body, once the handlers and the eventfd that Run uses are set.
    _thread = std::thread([this] { Run(); });
}

RedisSubscriber::~RedisSubscriber() {
    _stopping = true;
    Wake();
    // The join comes before Disconnect and close, because the thread uses the context and the
    // eventfd until it ends.
    _thread.join();
    Disconnect();
    if (_wakeFd >= 0) close(_wakeFd);
}

void RedisSubscriber::Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(_wakeFd, &one, sizeof one);
}

void RedisSubscriber::Subscribe(const std::string& channel) {
    {
        std::lock_guard lock(_mutex);
        // A channel already wanted needs no second request, so repeated calls send nothing.
        if (!_channels.insert(channel).second) return;
        _pending.emplace_back(true, channel);
    }
    Wake();
}

void RedisSubscriber::Unsubscribe(const std::string& channel) {
    {
        std::lock_guard lock(_mutex);
        if (_channels.erase(channel) == 0) return;
        _confirmed.erase(channel);
        _pending.emplace_back(false, channel);
    }
    Wake();
}

bool RedisSubscriber::WaitSubscribed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    // Both sets empty counts as confirmed, so with no channels this returns true at once.
    return _confirmedChanged.wait_for(lock, timeout, [&] { return _confirmed == _channels; });
}

void RedisSubscriber::SetConnected(bool connected) {
    // The exchange lets the handler hear changes only: repeated failed connects report false no
    // more than once.
    if (_connected.exchange(connected) != connected && _onState) _onState(connected);
}

void RedisSubscriber::Run() {
    while (!_stopping) {
        if (!_context && !Connect()) {
            pollfd wake{_wakeFd, POLLIN, 0};
            poll(&wake, 1, static_cast<int>(RECONNECT_EVERY.count()));
            continue;
        }
        pollfd fds[2] = {{_context->fd, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
        if (poll(fds, 2, 1000) < 0) continue;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] auto read = ::read(_wakeFd, &count, sizeof count);
            SendPending();
        }
        // SendPending may have dropped the context just above, so it is checked again before
        // reading.
        if (_context && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadMessages()) {
            Disconnect();
            SetConnected(false);
        }
    }
}

// A new connection subscribes to every wanted channel again.
bool RedisSubscriber::Connect() {
    try {
        _context = ConnectRedis(_address, std::chrono::milliseconds(1000));
    } catch (const RedisUnavailable&) {
        SetConnected(false);
        return false;
    }
    {
        std::lock_guard lock(_mutex);
        _confirmed.clear();
        // Old requests are replaced by the full wanted set; a queued unsubscribe has no meaning on
        // a connection that has no subscriptions yet.
        _pending.clear();
        for (const auto& channel : _channels) _pending.emplace_back(true, channel);
    }
    // Announced before sending, so that a failure inside SendPending is reported as a change back
    // to false.
    SetConnected(true);
    SendPending();
    // SendPending drops the context when its write fails, and then the connect counts as failed
    // too.
    return _context != nullptr;
}

void RedisSubscriber::Disconnect() {
    if (_context) redisFree(_context);
    _context = nullptr;
}

void RedisSubscriber::SendPending() {
    std::vector<std::pair<bool, std::string>> pending;
    {
        std::lock_guard lock(_mutex);
        pending.swap(_pending);
    }
    if (!_context || pending.empty()) return;
    for (const auto& [subscribe, channel] : pending) {
        std::vector<std::string> args{subscribe ? "SUBSCRIBE" : "UNSUBSCRIBE", channel};
        ArgvView argv(args);
        redisAppendCommandArgv(_context, argv.Count(), argv.Pointers(), argv.Lengths());
    }
    int done = 0;
    // One write may take only part of the buffer, so it repeats until hiredis reports the buffer
    // empty.
    while (!done)
        if (redisBufferWrite(_context, &done) != REDIS_OK) {
            Disconnect();
            SetConnected(false);
            return;
        }
}

// Reads what arrived; false when the connection ended.
bool RedisSubscriber::ReadMessages() {
    if (redisBufferRead(_context) != REDIS_OK) return false;
    for (;;) {
        void* raw = nullptr;
        if (redisGetReplyFromReader(_context, &raw) != REDIS_OK) return false;
        // No complete reply is left; a partial one stays in the reader until more bytes arrive.
        if (!raw) return true;
        RedisReply reply = CopyReply(static_cast<redisReply*>(raw));
        freeReplyObject(raw);
        Handle(std::move(reply));
    }
}

void RedisSubscriber::Handle(RedisReply reply) {
    if (reply.kind != RedisReply::Kind::Array || reply.elements.size() < 3) return;
    const std::string& kind = reply.elements[0].text;
    const std::string& channel = reply.elements[1].text;
    if (kind == "message") {
        {
            // Nothing arrives for a channel once Unsubscribe has returned.
            std::lock_guard lock(_mutex);
            if (!_channels.count(channel)) return;
        }
        // Called after the lock is released, so the handler may call Subscribe or Unsubscribe
        // without deadlock.
        _onMessage(channel, std::move(reply.elements[2].text));
    } else if (kind == "subscribe") {
        std::lock_guard lock(_mutex);
        // A confirmation for a channel dropped in the meantime is ignored, or the two sets could
        // not become equal.
        if (_channels.count(channel)) _confirmed.insert(channel);
        _confirmedChanged.notify_all();
    }
}

}  // namespace Redis
