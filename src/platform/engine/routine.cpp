#include "platform/engine/routine.h"

#include <algorithm>
#include <string>

#include "engine_core.h"
#include "platform/services/log.h"

namespace Engine {

Routine::~Routine() {
    if (_state && _state->coroutine) {
        auto coroutine = std::exchange(_state->coroutine, nullptr);
        _state->done = true;
        coroutine.destroy();
    }
}

void RoutineHandle::Stop() const {
    if (!_state || _state->done) return;
    _state->stopRequested = true;
    _state->done = true;
    // A routine stopping itself (or its caller chain) is still on the stack: whoever resumed
    // it destroys the frame once it suspends.
    if (!_state->running) EngineCore::Finish(*_state);
}

namespace detail {

bool WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    RoutineState& state = StateOf(h);
    if (state.stopRequested) return true;  // stopped from inside: end here
    if (kind == WaitKind::Routine && (!awaited || awaited->done)) return false;
    auto& rt = EngineCore::Rt();
    state.wait = kind;
    state.waitFrame = rt.frameCount;
    state.waitSerial = ++rt.suspendSerial;
    state.resumeAt = rt.time + seconds;
    state.keepWaiting = std::move(keepWaiting);
    state.awaited = std::move(awaited);
    return true;
}

}  // namespace detail

namespace {

detail::WaitAwaiter Wait(WaitKind kind, double seconds = 0, std::function<bool()> keepWaiting = {},
                         std::shared_ptr<RoutineState> awaited = {}) {
    detail::WaitAwaiter awaiter;
    awaiter.kind = kind;
    awaiter.seconds = seconds;
    awaiter.keepWaiting = std::move(keepWaiting);
    awaiter.awaited = std::move(awaited);
    return awaiter;
}

}  // namespace

detail::WaitAwaiter NextFrame() {
    return Wait(WaitKind::NextFrame);
}

detail::WaitAwaiter Seconds(float seconds) {
    return Wait(WaitKind::Seconds, std::max(0.0, double(seconds)));
}

detail::WaitAwaiter Until(std::function<bool()> condition) {
    return Wait(WaitKind::Condition, 0,
                [condition = std::move(condition)] { return !condition(); });
}

detail::WaitAwaiter While(std::function<bool()> condition) {
    return Wait(WaitKind::Condition, 0, std::move(condition));
}

detail::WaitAwaiter EndOfFrame() {
    return Wait(WaitKind::EndOfFrame);
}

detail::WaitAwaiter WaitFor(RoutineHandle other) {
    return Wait(WaitKind::Routine, 0, {}, other.State());
}

detail::WaitAwaiter WaitFor(std::shared_ptr<IWaitCondition> condition) {
    if (!condition) return Wait(WaitKind::Routine);  // nothing to wait for: go on at once
    return Wait(WaitKind::Condition, 0, [condition] { return condition->KeepWaiting(); });
}

// --- The scheduler -----------------------------------------------------------------------

void EngineCore::StopRoutinesOf(const Component* host) {
    if (!Runtime::Exists()) return;
    auto& rt = Rt();
    // By index: stopping destroys frames, whose locals may start or stop other routines.
    for (std::size_t i = 0; i < rt.routines.size(); ++i) {
        auto state = rt.routines[i];
        if (!state->done && state->host.lock().get() == host) RoutineHandle(state).Stop();
    }
}

void EngineCore::Finish(RoutineState& state) {
    state.done = true;
    state.wait = WaitKind::None;
    state.keepWaiting = nullptr;
    state.awaited = nullptr;
    if (state.error) {
        try {
            std::rethrow_exception(std::exchange(state.error, nullptr));
        } catch (const std::exception& e) {
            Platform::LogWarning(std::string("A routine ended with an exception: ") + e.what());
        } catch (...) {
            Platform::LogWarning("A routine ended with an unknown exception");
        }
    }
    // Cleared first so that a destructor run by destroy() sees the routine as over.
    if (auto coroutine = std::exchange(state.coroutine, nullptr)) coroutine.destroy();
}

void EngineCore::Resume(const std::shared_ptr<RoutineState>& state) {
    if (state->done || state->running || !state->coroutine) return;
    state->wait = WaitKind::None;
    state->keepWaiting = nullptr;
    state->awaited = nullptr;
    state->running = true;
    state->coroutine.resume();
    state->running = false;
    if (!state->done && !state->error) return;
    Finish(*state);
    // Routines waiting on this one go on in the same pass.
    auto& rt = Rt();
    for (std::size_t i = 0; i < rt.routines.size(); ++i) {
        auto waiter = rt.routines[i];
        if (waiter->wait == WaitKind::Routine && waiter->awaited == state) Resume(waiter);
    }
}

void EngineCore::RunRoutines(Runtime::Impl& rt) {
    rt.routineWalk.assign(rt.routines.begin(), rt.routines.end());
    for (const auto& state : rt.routineWalk) {
        if (state->done || state->running || !state->coroutine) continue;
        if (state->host.expired()) {
            RoutineHandle(state).Stop();
            continue;
        }
        bool ready = false;
        const bool laterFrame = state->waitFrame < rt.frameCount;
        switch (state->wait) {
            case WaitKind::NextFrame:
                ready = laterFrame;
                break;
            case WaitKind::Seconds:
                ready = laterFrame && rt.time + kTimeEpsilon >= state->resumeAt;
                break;
            case WaitKind::Condition:
                if (!laterFrame) break;
                try {
                    ready = !state->keepWaiting();
                } catch (...) {
                    state->error = std::current_exception();
                    Finish(*state);
                }
                break;
            case WaitKind::Routine:
                ready = !state->awaited || state->awaited->done;
                break;
            case WaitKind::EndOfFrame:
            case WaitKind::None:
                break;
        }
        if (ready) Resume(state);
    }
    rt.routineWalk.clear();
    std::erase_if(rt.routines, [](const auto& state) { return state->done; });
}

void EngineCore::RunEndOfFrameRoutines(Runtime::Impl& rt) {
    // Only waits begun before this pass: a routine that waits again here goes on next frame.
    const auto before = rt.suspendSerial;
    rt.routineWalk.assign(rt.routines.begin(), rt.routines.end());
    for (const auto& state : rt.routineWalk)
        if (state->wait == WaitKind::EndOfFrame && state->waitSerial <= before) Resume(state);
    rt.routineWalk.clear();
    std::erase_if(rt.routines, [](const auto& state) { return state->done; });
}

}  // namespace Engine
