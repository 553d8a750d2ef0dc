#pragma once
// The terminate flag of a running match. Terminating is final; an online match's progress
// is given the realtime client, and terminating leaves its room when the client is in one,
// so the opponent sees the match end. Shared between the
// match's start-up record and GameManager (a restart reuses the same object). Main thread
// only.
#include <memory>

#include "platform/realtime/realtime_client.h"
#include "shell/event.h"

class GameProgress {
public:
    GameProgress() = default;
    // Held weakly: the app owns the client.
    explicit GameProgress(const std::shared_ptr<Platform::IRealtimeClient>& realtime)
        : _realtime(realtime) {}
    GameProgress(const GameProgress&) = delete;
    GameProgress& operator=(const GameProgress&) = delete;

    bool IsTerminated() const { return _isTerminated; }
    // Setting the current value does nothing; false on a terminated object throws
    // std::runtime_error("Terminate Cannot be undo"); true leaves the realtime room (when
    // in one), sets the flag, then fires Terminated.
    void SetIsTerminated(bool value);

    // False when already terminated (nothing fires); otherwise terminates and returns true.
    bool Terminate();

    Event<GameProgress&> Terminated;

private:
    std::weak_ptr<Platform::IRealtimeClient> _realtime;
    bool _isTerminated = false;
};
