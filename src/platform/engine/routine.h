#pragma once
// Resumable routines as C++20 coroutines. A routine is a function returning Routine that
// uses co_await on the waits below; it is started on a host component
// (component.StartRoutine(MyRoutine(...))), runs at once up to its first wait, and resumes on
// the main thread when the wait is over. It stops when its host is disabled or destroyed, or
// by RoutineHandle::Stop; a stopped routine's frame (and its locals) is destroyed, never
// resumed. Routines resume after the frame's Updates, EndOfFrame waits after drawing.
//
//   Routine Blink(Handle<SceneObject> lamp) {
//       while (lamp) { lamp->SetActive(!lamp->ActiveSelf()); co_await Seconds(0.5f); }
//   }
//
// GCC 12 destroys a lambda temporary twice when it is built inside the co_await expression
// and captures something with a destructor (a Handle, a shared_ptr): name the wait first.
//   auto ready = Until([task] { return task->IsDone(); });
//   co_await ready;
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

namespace Engine {

class Component;

// What a suspended routine waits for.
enum class WaitKind { None, NextFrame, Seconds, Condition, EndOfFrame, Routine };

// Shared between the scheduler and the handles of one routine.
struct RoutineState {
    std::coroutine_handle<> coroutine;
    std::weak_ptr<Component> host;
    WaitKind wait = WaitKind::None;
    double resumeAt = 0;                    // engine time, for Seconds
    std::function<bool()> keepWaiting;      // for Condition: resume once it returns false
    std::shared_ptr<RoutineState> awaited;  // for Routine: resume once it is done
    long waitFrame = 0;                     // frame in which the wait began
    unsigned long long waitSerial = 0;      // order of suspensions, for EndOfFrame
    bool done = false;                      // finished or stopped
    bool stopRequested = false;
    bool running = false;      // inside a resume right now
    std::exception_ptr error;  // an exception escaped the routine (logged)
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object() {
            state->coroutine = std::coroutine_handle<promise_type>::from_promise(*this);
            return Routine(state);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    Routine(Routine&& other) noexcept : _state(std::move(other._state)) {}
    Routine& operator=(Routine&&) = delete;
    Routine(const Routine&) = delete;
    // A routine that was never started is destroyed with its Routine object.
    ~Routine();

    std::shared_ptr<RoutineState> Release() { return std::move(_state); }

private:
    explicit Routine(std::shared_ptr<RoutineState> state) : _state(std::move(state)) {}
    std::shared_ptr<RoutineState> _state;
};

// Refers to a started routine; empty when the start was refused.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> state) : _state(std::move(state)) {}
    bool IsRunning() const { return _state && !_state->done; }
    bool IsDone() const { return !_state || _state->done; }
    // Stops at once; safe from inside the routine itself (it then ends at its next wait).
    void Stop() const;
    explicit operator bool() const { return _state != nullptr; }
    bool operator==(const RoutineHandle& other) const { return _state == other._state; }
    const std::shared_ptr<RoutineState>& State() const { return _state; }

private:
    std::shared_ptr<RoutineState> _state;
};

// Something a routine can wait on (an image download, for one).
class IWaitCondition {
public:
    virtual ~IWaitCondition() = default;
    virtual bool KeepWaiting() const = 0;
};

namespace detail {
template <class P>
RoutineState& StateOf(std::coroutine_handle<P> h) {
    return *h.promise().state;
}
struct WaitAwaiter {
    WaitKind kind = WaitKind::None;
    double seconds = 0;
    std::function<bool()> keepWaiting;
    std::shared_ptr<RoutineState> awaited;
    bool await_ready() const noexcept { return false; }
    // False (go on at once) when waiting for a routine that has already ended.
    bool await_suspend(std::coroutine_handle<Routine::promise_type> h);
    void await_resume() const noexcept {}
};
}  // namespace detail

// Resume in the next frame.
detail::WaitAwaiter NextFrame();
// Resume once this many seconds of engine time have passed (at the first frame after).
detail::WaitAwaiter Seconds(float seconds);
// Resume in the first frame in which the condition holds (checked once a frame, starting
// in the next frame).
detail::WaitAwaiter Until(std::function<bool()> condition);
// Resume while the condition holds no longer.
detail::WaitAwaiter While(std::function<bool()> condition);
// Resume at the end of this frame, after drawing.
detail::WaitAwaiter EndOfFrame();
// Resume once another routine has ended (at once if it already has).
detail::WaitAwaiter WaitFor(RoutineHandle other);
// Resume once the condition no longer keeps waiting (checked once a frame, starting in the
// next frame). The condition is held until then.
detail::WaitAwaiter WaitFor(std::shared_ptr<IWaitCondition> condition);

}  // namespace Engine
