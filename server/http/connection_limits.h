#pragma once
// How many connections the server keeps open: in all (below the open-file limit, so that
// the database and the listener always find a descriptor) and per client address (so that
// one address cannot take them all). A connection holds its place through a Place object
// from its accept until its socket closes, WebSocket connections included. A connection
// over a limit gets a place of its own among a few kept for refusals: it is answered 503
// (only /v1/health is still served) and closed. Thread-safe.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

struct ConnectionLimitSettings {
    std::size_t MaxConnections = 0;       // 0: no limit
    std::size_t MaxPerAddress = 0;        // 0: no limit
    std::size_t RefusalPlaces = 16;       // connections over a limit answered at once
};

class ConnectionLimits {
public:
    // Held by a connection; gives its place back when it goes.
    using Place = std::shared_ptr<void>;

    explicit ConnectionLimits(ConnectionLimitSettings settings)
        : _state(std::make_shared<State>()) {
        _state->Settings = settings;
    }

    // A place for a new connection from this address, or none (then `why` says which limit).
    Place Admit(const std::string& address, std::string& why) {
        std::lock_guard lock(_state->Lock);
        const ConnectionLimitSettings& limits = _state->Settings;
        if (limits.MaxConnections > 0 && _state->Open >= limits.MaxConnections) {
            why = "The server has as many connections as it can keep: try again later";
            return nullptr;
        }
        std::size_t& fromAddress = _state->PerAddress[address];
        if (limits.MaxPerAddress > 0 && fromAddress >= limits.MaxPerAddress) {
            if (fromAddress == 0) _state->PerAddress.erase(address);
            why = "Too many connections from this address: close some first";
            return nullptr;
        }
        ++fromAddress;
        ++_state->Open;
        return std::make_shared<Held>(_state, address);
    }

    // A place for answering one connection over a limit; none when all are taken (then the
    // connection is closed unanswered).
    Place AdmitRefusal() {
        std::lock_guard lock(_state->Lock);
        if (_state->Refusing >= _state->Settings.RefusalPlaces) return nullptr;
        ++_state->Refusing;
        return std::make_shared<Held>(_state, std::string(), true);
    }

    std::size_t Open() const {
        std::lock_guard lock(_state->Lock);
        return _state->Open;
    }
    const ConnectionLimitSettings& Settings() const { return _state->Settings; }

private:
    struct State {
        mutable std::mutex Lock;
        ConnectionLimitSettings Settings;
        std::size_t Open = 0;
        std::size_t Refusing = 0;
        std::unordered_map<std::string, std::size_t> PerAddress;
    };
    struct Held {
        Held(std::shared_ptr<State> state, std::string address, bool refusal = false)
            : _state(std::move(state)), _address(std::move(address)), _refusal(refusal) {}
        ~Held() {
            std::lock_guard lock(_state->Lock);
            if (_refusal) {
                --_state->Refusing;
                return;
            }
            --_state->Open;
            auto found = _state->PerAddress.find(_address);
            if (found != _state->PerAddress.end() && --found->second == 0) _state->PerAddress.erase(found);
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

        std::shared_ptr<State> _state;
        std::string _address;
        bool _refusal;
    };

    std::shared_ptr<State> _state;
};

}  // namespace Server
