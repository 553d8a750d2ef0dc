#pragma once
// What runs when the server stops (SIGINT or SIGTERM): the listener stops accepting, idle
// connections close, and every registered hook runs once (the realtime service closes its
// WebSocket sessions there). Requests in flight still finish. Thread-safe.
#include <functional>
#include <mutex>
#include <vector>

namespace Server {

class ShutdownHooks {
public:
    // A hook added after the stop runs at once.
    void Add(std::function<void()> hook) {
        std::unique_lock lock(_lock);
        if (_stopped) {
            lock.unlock();
            hook();
            return;
        }
        _hooks.push_back(std::move(hook));
    }

    // Runs the hooks in the order added; only the first call does anything.
    void RunAll() {
        std::vector<std::function<void()>> hooks;
        {
            std::lock_guard lock(_lock);
            if (_stopped) return;
            _stopped = true;
            hooks.swap(_hooks);
        }
        for (auto& hook : hooks) hook();
    }

    bool Stopped() const {
        std::lock_guard lock(_lock);
        return _stopped;
    }

private:
    mutable std::mutex _lock;
    bool _stopped = false;
    std::vector<std::function<void()>> _hooks;
};

}  // namespace Server
