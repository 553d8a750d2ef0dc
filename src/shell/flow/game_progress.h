#pragma once
// The terminate flag of a running match. Terminating is final; it also leaves the realtime
// room when the app is in one, so an online opponent sees the match end. Shared between the
// match's start-up record and GameManager (a restart reuses the same object). Main thread
// only.
#include "shell/event.h"

class GameProgress {
public:
    GameProgress() = default;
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
    bool _isTerminated = false;
};
