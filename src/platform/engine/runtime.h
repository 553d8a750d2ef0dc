#pragma once
// The runtime: owns the scene tree, runs the frame loop, the frame clock, routines, delayed
// invocations, taps, and scene loading. Exactly one Runtime exists at a time (the program's,
// or a test's); game code reaches it through Runtime::Current() and the statics of Time and
// SceneManager. Everything here runs on the main thread.
//
// One frame, in order:
//   1. drain Platform::MainThread() (worker results), poll the back end's input
//   2. deliver taps to the topmost collider (a press reported twice in a frame only once),
//      then the back key
//   3. Start of components not started yet, then Update of every active component
//   4. resume routines whose wait is over; fire due invocations
//   5. LateUpdate; draw (when the back end draws); resume EndOfFrame routines
//   6. destroy what was destroyed this frame (OnDisable, OnDestroy, children first)
//   7. apply a pending scene change; advance the clock
//
// The idle loop: with a back end that skips unchanged frames (the window), each frame's
// drawing is first summed up by a fingerprinting painter and painted only when it differs
// from the last one. When nothing changed, no input came and no routine waits for the next
// frame, the next frame waits for input or for the next due routine or invocation (at most
// IDLE_WAIT_MAX), so an idle screen costs next to nothing; while anything moves, frames run
// at the back end's frame rate.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {

class SceneObject;
class Component;
class Backend;
struct RoutineState;

// The frame clock, in engine seconds (the headless back end advances it by a fixed step).
struct Time {
    static double time();      // since the runtime started, at the start of this frame
    static float deltaTime();  // duration of the last frame
    static long frameCount();
};

// Builds a scene's objects; registered per scene name.
using SceneBuilder = std::function<void()>;

// A background load: progress runs from 0 to 0.9 while loading; with activation held it
// stays at 0.9 until AllowSceneActivation is set, then the scene replaces the current one.
class SceneLoadOperation {
public:
    float Progress() const { return _progress; }
    bool IsDone() const { return _done; }
    bool AllowSceneActivation = true;

private:
    friend class Runtime;
    friend struct EngineCore;
    float _progress = 0;
    bool _done = false;
    std::string _scene;
};

struct SceneManager {
    static void Register(const std::string& name, SceneBuilder builder);
    // Replaces the current scene at the end of this frame.
    static void LoadScene(const std::string& name);
    // Loads over a few frames (progress visible), keeping the current scene until activation.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name);
    static const std::string& ActiveScene();
    // Notifications: after a scene's builder ran; before a scene's objects are destroyed.
    static int AddSceneLoaded(std::function<void(const std::string&)> listener);
    static int AddSceneUnloaded(std::function<void(const std::string&)> listener);
    static void RemoveListener(int token);
};

struct RuntimeOptions {
    float fixedDeltaTime = 1.0f / 60.0f;  // headless step
    int width = 720, height = 1280;       // logical pixels
};

class Runtime {
public:
    Runtime(std::unique_ptr<Backend> backend, RuntimeOptions options = {});
    ~Runtime();  // destroys every object (OnDisable/OnDestroy), then the back end
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static bool Exists();

    // Runs one frame. Returns false once Quit was asked or the window was closed.
    bool Step();
    // Runs frames until Quit (or maxFrames > 0 frames have run).
    void Run(long maxFrames = 0);
    void Quit() { _quit = true; }

    Backend& backend() { return *_backend; }

    // The longest wait of an idle frame: time-driven changes that no routine announces
    // (an Update that reads the clock) show at most this late.
    static constexpr double IDLE_WAIT_MAX = 0.1;
    // Taps of one frame this close together (logical pixels) are one press, delivered once.
    static constexpr float SAME_PRESS_RADIUS = 24;
    // Frames whose picture differed from the one before, and frames painted by the back
    // end; both count only with a back end that skips unchanged frames.
    long ChangedFrames() const;
    long PaintedFrames() const;
    // The wait asked for before the next frame (0: the next frame runs at once).
    double IdleWait() const;
    const RuntimeOptions& Options() const { return _options; }

    // Back key listeners (Escape on desktop), fired in the order of adding.
    int AddBackKeyListener(std::function<void()> listener);
    void RemoveBackKeyListener(int token);
    // The app going to the background (true) and coming back (false): window focus and
    // minimise on desktop. Fired in the order of adding.
    int AddPauseListener(std::function<void(bool paused)> listener);
    void RemovePauseListener(int token);
    // In the background now: between a pause and the resume that follows it.
    bool Paused() const { return _paused; }
    // Tells runtimes apart: a number no earlier runtime of this process had (from 1), for
    // state that must start afresh with each runtime.
    unsigned long long Serial() const { return _serial; }

    // Internal: used by SceneObject, Component and the routine awaiters.
    struct Impl;
    Impl& impl() { return *_impl; }

private:
    std::unique_ptr<Backend> _backend;
    RuntimeOptions _options;
    std::unique_ptr<Impl> _impl;
    bool _quit = false;
    bool _paused = false;
    unsigned long long _serial = 0;
};

}  // namespace Engine
