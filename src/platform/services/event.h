#pragma once
// A callback list: listeners are added and removed (by the token that Add returned) and
// called synchronously in the order they were added. Main thread only.
//
// Firing is safe against changes made by listeners: a listener removed during a firing is
// not called afterwards in it, a listener added during a firing is first called by the next
// one, and the event itself may be destroyed by a listener (the firing then stops).
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using EventToken = std::uint64_t;  // 0 is never handed out, so it can mean "not listening"

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() = default;
    // A firing still under way sees no listeners any more and stops.
    ~Event() { _state->entries.clear(); }
    // Copying an event would copy its listeners' subscriptions, which nobody expects.
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // An empty listener is not added; its token is 0.
    EventToken Add(Listener listener) {
        if (!listener) return 0;
        EventToken token = ++_state->lastToken;
        _state->entries.push_back({token, std::make_shared<Listener>(std::move(listener))});
        return token;
    }

    // False when the token is not (or no longer) listening.
    bool Remove(EventToken token) {
        auto& entries = _state->entries;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->token == token) {
                entries.erase(it);
                return true;
            }
        }
        return false;
    }

    void Clear() { _state->entries.clear(); }
    bool HasListeners() const { return !_state->entries.empty(); }
    std::size_t Count() const { return _state->entries.size(); }

    void Invoke(Args... args) const {
        // Walk a snapshot; the shared state and each listener are kept alive by the walk, so
        // a listener may remove itself, add others or destroy the event.
        std::shared_ptr<State> state = _state;
        std::vector<Entry> snapshot = state->entries;
        for (const Entry& entry : snapshot) {
            if (!state->Contains(entry.token)) continue;
            (*entry.listener)(args...);
        }
    }

private:
    struct Entry {
        EventToken token;
        std::shared_ptr<Listener> listener;
    };
    struct State {
        std::vector<Entry> entries;
        EventToken lastToken = 0;
        bool Contains(EventToken token) const {
            for (const Entry& entry : entries)
                if (entry.token == token) return true;
            return false;
        }
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};
