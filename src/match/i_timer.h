#pragma once
// The turn countdown as the game handler sees it.
#include "shell/event.h"

namespace Game {

// Timer events carry nothing besides their sender.
struct EventArgs {};

// Implemented by Timer and by the network synchroniser, which wraps one.
class ITimer {
public:
    virtual ~ITimer() = default;

    // Fired once when the time has run out.
    virtual Event<ITimer&, const EventArgs&>& Completed() = 0;
    // Fired on every frame of the countdown with the seconds left.
    virtual Event<ITimer&, float>& Tick() = 0;
    virtual bool Running() const = 0;
    // The full time of a turn, in seconds.
    virtual float Duration() const = 0;
    virtual void SetDuration(float seconds) = 0;
    virtual float TimeLeft() const = 0;
    virtual void StartTimer() = 0;
    // A pause: the time left is kept.
    virtual void StopTimer() = 0;
    // Stops and gives the full duration again.
    virtual void ResetTimer() = 0;
};

}  // namespace Game
