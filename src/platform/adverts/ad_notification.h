#pragma once
// A notification of an advert network: listeners added with a token, removed by it, fired
// synchronously in the order of adding. A listener may remove itself or destroy the advert
// that fires (the firing walks a snapshot and keeps its state alive). Main thread only.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

template <class... Args>
class AdNotification {
public:
    using Listener = std::function<void(Args...)>;

    int Add(Listener listener) {
        if (!listener) return 0;
        const int token = ++_state->lastToken;
        _state->entries.push_back({token, std::make_shared<Listener>(std::move(listener))});
        return token;
    }
    bool Remove(int token) {
        return std::erase_if(_state->entries, [&](const Entry& e) { return e.token == token; }) > 0;
    }
    void Clear() { _state->entries.clear(); }
    std::size_t Count() const { return _state->entries.size(); }

    void Invoke(Args... args) const {
        std::shared_ptr<State> state = _state;
        const std::vector<Entry> snapshot = state->entries;
        for (const Entry& entry : snapshot) {
            bool stillListening = false;
            for (const Entry& e : state->entries) stillListening |= e.token == entry.token;
            if (stillListening) (*entry.listener)(args...);
        }
    }

private:
    struct Entry {
        int token;
        std::shared_ptr<Listener> listener;
    };
    struct State {
        std::vector<Entry> entries;
        int lastToken = 0;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace Platform
