#pragma once
// The listeners of a tappable thing (a button, a board square): added with a token, removed
// by it or all at once, fired in the order of adding. A listener may add or remove listeners
// while the event fires; the change counts from the next tap.
#include <functional>
#include <utility>
#include <vector>

namespace Engine {

class TapEvent {
public:
    int AddListener(std::function<void()> listener) {
        _listeners.emplace_back(++_lastToken, std::move(listener));
        return _lastToken;
    }
    // False when no listener has this token (already removed, or never added).
    bool RemoveListener(int token) {
        return std::erase_if(_listeners, [&](const auto& entry) { return entry.first == token; }) >
               0;
    }
    void RemoveAllListeners() { _listeners.clear(); }
    std::size_t Count() const { return _listeners.size(); }

    void Invoke() const {
        auto snapshot = _listeners;  // listeners may change the list while it fires
        for (const auto& [token, listener] : snapshot)
            if (listener) listener();
    }

private:
    std::vector<std::pair<int, std::function<void()>>> _listeners;
    int _lastToken = 0;
};

}  // namespace Engine
