#pragma once
// The turn countdown of games on one device.
#include "match/i_timer.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"

namespace Game {

// Counts down on the frame clock, one step per frame: each frame takes that frame's elapsed
// game time off TimeLeft (never below 0) and fires Tick; Completed follows the Tick of the
// frame that reaches 0, once per run. Running stays true after the run has ended by itself,
// so only ResetTimer or StopTimer make the timer startable again. The countdown routine is
// hosted on this component, so disabling or destroying it halts the count.
class Timer : public Engine::Component, public ITimer {
public:
    Event<ITimer&, const EventArgs&>& Completed() override { return _completed; }
    Event<ITimer&, float>& Tick() override { return _tick; }
    bool Running() const override { return _running; }
    float Duration() const override { return _duration; }
    // Throws InvalidOperationError while running; duration and time left then stay.
    void SetDuration(float seconds) override;
    float TimeLeft() const override { return _timeLeft; }
    // For the network synchroniser, which holds the opponent's clock just above zero.
    void SetTimeLeft(float seconds) { _timeLeft = seconds; }

    // Nothing while running. Runs the first step at once: with no time left, Completed
    // fires inside this call.
    void StartTimer() override;
    void StopTimer() override;
    void ResetTimer() override;

private:
    Engine::Routine RunTime(unsigned long run);
    void FireCompleted();

    Event<ITimer&, const EventArgs&> _completed;
    Event<ITimer&, float> _tick;
    bool _running = false;
    float _timeLeft = 0;
    Engine::RoutineHandle _timerCor;
    float _duration = 0;
    unsigned long _run = 0;  // which run the live routine belongs to
};

}  // namespace Game
