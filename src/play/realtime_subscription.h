#pragma once
// Listeners on a realtime client's notifications, removed together.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/realtime/realtime_client.h"

namespace Game {

// Binds to the client it is given. Components make one when they are enabled and drop it
// when disabled. It holds the client weakly: once the client is gone (tests replace it
// between runs) there is nothing left to remove from, and a later client made at the same
// address is never mistaken for it.
class RealtimeSubscription {
public:
    explicit RealtimeSubscription(const std::shared_ptr<Platform::IRealtimeClient>& client)
        : _client(client) {}
    ~RealtimeSubscription() { Clear(); }
    RealtimeSubscription(const RealtimeSubscription&) = delete;
    RealtimeSubscription& operator=(const RealtimeSubscription&) = delete;

    // `event` is one of the client's notification members, e.g. &IRealtimeClient::Connected.
    // Nothing is added once the client is gone.
    template <class... Args, class Listener>
    void Add(Event<Args...> Platform::IRealtimeClient::*event, Listener listener) {
        const std::shared_ptr<Platform::IRealtimeClient> client = _client.lock();
        if (!client) return;
        const EventToken token = ((*client).*event).Add(std::move(listener));
        _removers.push_back([event, token](Platform::IRealtimeClient& from) { (from.*event).Remove(token); });
    }

    void Clear() {
        if (const std::shared_ptr<Platform::IRealtimeClient> client = _client.lock())
            for (const auto& remove : _removers) remove(*client);
        _removers.clear();
    }

private:
    std::weak_ptr<Platform::IRealtimeClient> _client;
    std::vector<std::function<void(Platform::IRealtimeClient&)>> _removers;
};

}  // namespace Game
