#include "match/timer.h"

#include <algorithm>

#include "platform/engine/runtime.h"
#include "platform/services/errors.h"

namespace Game {

void Timer::SetDuration(float seconds) {
    if (_running)
        throw InvalidOperationError(
            "Operation is not valid due to the current state of the object.");
    _duration = seconds;
    _timeLeft = seconds;
}

void Timer::StartTimer() {
    if (_running) return;
    const unsigned long run = ++_run;
    _timerCor = StartRoutine(RunTime(run));
    // A refused start (component inactive) leaves the timer idle rather than claiming a run
    // that never happens; the engine has logged why.
    if (_timerCor) _running = true;
}

void Timer::StopTimer() {
    if (!_running) return;
    ++_run;  // a routine stopped from inside a listener must not go on firing
    _timerCor.Stop();
    _timerCor = {};
    _running = false;
}

void Timer::ResetTimer() {
    StopTimer();
    _timeLeft = _duration;
}

void Timer::FireCompleted() {
    _completed.Invoke(*this, EventArgs{});
}

Engine::Routine Timer::RunTime(unsigned long run) {
    if (!(_timeLeft > 0)) {
        FireCompleted();
        co_return;
    }
    co_await Engine::NextFrame();
    for (;;) {
        _timeLeft = std::max(0.0f, _timeLeft - Engine::Time::deltaTime());
        _tick.Invoke(*this, _timeLeft);
        // A Tick listener may have stopped or restarted the timer; that run is over.
        if (run != _run) co_return;
        if (!(_timeLeft > 0)) {
            FireCompleted();
            co_return;
        }
        co_await Engine::NextFrame();
    }
}

}  // namespace Game
