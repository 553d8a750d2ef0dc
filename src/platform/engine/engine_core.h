#pragma once
// Internal to the engine: the runtime's state (Runtime::Impl) and EngineCore, the one place
// that drives the lifecycle of objects and components. Game code never includes this.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/engine/component.h"
#include "platform/engine/drawable.h"
#include "platform/engine/routine.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"

namespace Engine {

// A delayed or repeating call owned by a component.
struct Invocation {
    std::weak_ptr<Component> owner;
    const Component* ownerKey = nullptr;  // identity only, never dereferenced
    std::string name;
    std::function<void()> operation;
    double dueAt = 0;
    float repeatSeconds = 0;
    bool repeating = false;
    long addedFrame = 0;
    bool cancelled = false;
};

template <class Fn>
struct Listener {
    int token;
    std::shared_ptr<Fn> fn;  // shared so a listener removed while firing stays alive
};

struct Runtime::Impl {
    // The frame clock.
    double time = 0;
    float deltaTime = 0;
    long frameCount = 0;

    // The tree: the current scene's roots, then the persistent roots.
    std::vector<std::shared_ptr<SceneObject>> sceneRoots;
    std::vector<std::shared_ptr<SceneObject>> persistentRoots;
    std::string activeScene;

    // Destroy requests, honoured at the end of the frame.
    std::vector<std::weak_ptr<SceneObject>> destroyObjects;
    std::vector<std::weak_ptr<Component>> destroyComponents;

    std::vector<std::shared_ptr<RoutineState>> routines;  // in start order
    unsigned long long suspendSerial = 0;
    std::vector<std::shared_ptr<Invocation>> invocations;

    // Scene changes.
    bool hasPendingScene = false;
    std::string pendingScene;
    std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads;
    std::vector<Listener<std::function<void(const std::string&)>>> sceneLoaded, sceneUnloaded;
    std::vector<Listener<std::function<void()>>> backListeners;
    std::vector<Listener<std::function<void(bool)>>> pauseListeners;
    int nextToken = 1;

    // Snapshots reused every frame, so a walk allocates only when the tree grows.
    std::vector<std::shared_ptr<Component>> walk;
    std::vector<std::shared_ptr<RoutineState>> routineWalk;
    std::vector<std::shared_ptr<Invocation>> invocationWalk;
    struct DrawItem {
        Drawable* drawable;
        int layer;
        float depth;
        std::size_t order;
    };
    std::vector<DrawItem> drawOrder;

    // The idle loop: the fingerprint of the last frame's drawing, whether it changed, the
    // frame counts, and the wait before the next frame (0: not idle).
    bool skipsUnchanged = false;
    unsigned long long lastFingerprint = 0;
    bool haveFingerprint = false;
    bool frameChanged = true;
    long changedFrames = 0;
    long paintedFrames = 0;
    double idleWait = 0;
    std::vector<std::weak_ptr<SceneObject>> destroyObjectsWork;
    std::vector<std::weak_ptr<Component>> destroyComponentsWork;
};

struct EngineCore {
    static Runtime::Impl& Rt();  // throws InvalidOperationError when no runtime exists

    // Lifecycle.
    static void Awaken(Component& component);
    // Brings OnEnable/OnDisable in line with enabled-and-active; idempotent, so it is safe
    // when callbacks change the tree while a propagation is under way.
    static void Refresh(Component& component);
    // After a change that may alter ActiveInHierarchy below `object`: enter parent first,
    // exit children first.
    static void PropagateActivation(SceneObject& object);
    static void MarkDestroyed(SceneObject& object);
    static void TeardownObject(SceneObject& object);
    static void TeardownComponent(Component& component);
    // Takes the object out of its parent's children or its root list.
    static std::shared_ptr<SceneObject> Detach(SceneObject& object);
    static void EndOfFrameDestruction(Runtime::Impl& rt);
    static void ChangeScene(Runtime::Impl& rt, const std::string& name);

    // Every component of active, not destroyed objects in tree order.
    static void CollectActive(Runtime::Impl& rt, std::vector<std::shared_ptr<Component>>& out);

    // The frame's component callbacks (runtime.cpp).
    static void RunStartAndUpdate(Runtime::Impl& rt);
    static void RunLateUpdate(Runtime::Impl& rt);

    // Routines and invocations.
    static void StopRoutinesOf(const Component* host);
    static void CancelInvokes(const Component* owner, const std::string* name);
    static void Resume(const std::shared_ptr<RoutineState>& state);
    static void Finish(RoutineState& state);
    static void RunRoutines(Runtime::Impl& rt);
    static void RunEndOfFrameRoutines(Runtime::Impl& rt);
    static void RunInvocations(Runtime::Impl& rt);

    // Frame-loop callbacks: an exception is logged, the frame goes on.
    template <class F>
    static void Guard(const char* what, F&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            LogException(what, e.what());
        } catch (...) {
            LogException(what, "unknown exception");
        }
    }
    static void LogException(const char* what, const char* message);

    // Background loads.
    static void SetLoadTarget(SceneLoadOperation& op, std::string scene) {
        op._scene = std::move(scene);
    }
    static const std::string& LoadTarget(const SceneLoadOperation& op) { return op._scene; }
    static void SetLoadProgress(SceneLoadOperation& op, float progress, bool done = false) {
        op._progress = progress;
        op._done = done;
    }

    // Access to the protected callbacks for the frame loop.
    static void CallStart(Component& c) { c.Start(); }
    static void CallUpdate(Component& c) { c.Update(); }
    static void CallLateUpdate(Component& c) { c.LateUpdate(); }
};

// A small tolerance for engine-time comparisons: the clock sums float steps in a double.
inline constexpr double kTimeEpsilon = 1e-6;

}  // namespace Engine
