#pragma once
// Listeners on the process-wide realtime client's notifications, removed together.
#include <functional>
#include <utility>
#include <vector>

#include "platform/realtime/realtime_client.h"

namespace Game {

// Binds to the client that is current when it is made. Components make one when they are
// enabled and drop it when disabled. Tests replace the client between runs: a subscription
// whose client is no longer the current one leaves it alone (it may be gone).
class RealtimeSubscription {
public:
    RealtimeSubscription() : _client(&Platform::RealtimeClient()) {}
    ~RealtimeSubscription() { Clear(); }
    RealtimeSubscription(const RealtimeSubscription&) = delete;
    RealtimeSubscription& operator=(const RealtimeSubscription&) = delete;

    Platform::IRealtimeClient& Client() const { return *_client; }

    // `event` is one of the client's notification members, e.g. &IRealtimeClient::Connected.
    template <class... Args, class Listener>
    void Add(Event<Args...> Platform::IRealtimeClient::*event, Listener listener) {
        Platform::IRealtimeClient* client = _client;
        const EventToken token = (client->*event).Add(std::move(listener));
        _removers.push_back([client, event, token] { (client->*event).Remove(token); });
    }

    void Clear() {
        if (&Platform::RealtimeClient() == _client)
            for (const auto& remove : _removers) remove();
        _removers.clear();
    }

private:
    Platform::IRealtimeClient* _client;
    std::vector<std::function<void()>> _removers;
};

}  // namespace Game
