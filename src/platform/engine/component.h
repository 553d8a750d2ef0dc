#pragma once
// The base of every behaviour attached to a scene object. Lifecycle, in this order:
//   Awake      once, when added to an active object (or at its first activation)
//   OnEnable   each time it becomes enabled and its object active in the hierarchy
//   Start      once, before its first Update (the frame after it was added at the latest)
//   Update     every frame while enabled and active; LateUpdate after all Updates
//   OnDisable  each time it stops being enabled-and-active (also before destruction)
//   OnDestroy  once, at the end of the frame in which it (or its object) was destroyed
//              (only if it was awoken: a component that never saw an active object gets
//              neither Awake nor OnDestroy)
// An exception escaping one of these is logged as a warning and the frame goes on.
// State changes belong in Update, not in drawing. Routines and delayed invocations run on
// the component and stop when it is disabled or destroyed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

namespace Engine {

class SceneObject;
class Transform;

class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The object this is attached to; throws NullReferenceError once it has been freed.
    SceneObject& sceneObject() const;
    Handle<SceneObject> SceneObjectHandle() const;
    Transform& transform() const;
    Handle<Component> Self() { return Handle<Component>(weak_from_this()); }
    template <class T>
    Handle<T> SelfAs() {
        return Handle<T>(std::weak_ptr<T>(std::dynamic_pointer_cast<T>(shared_from_this())));
    }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, and the object is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return _destroyRequested; }
    // Destroys only this component, at the end of the frame.
    static void Destroy(Handle<Component> component);

    // Resumable routines hosted by this component. Starting one on a component that is not
    // active and enabled logs a warning and returns an empty handle.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& routine);
    void StopAllRoutines();

    // Delayed and repeating invocations, named so they can be cancelled or queried.
    // They run after the frame's Updates, on engine time, while the component is enabled.
    void Invoke(const std::string& name, std::function<void()> operation, float delaySeconds);
    void InvokeRepeating(const std::string& name, std::function<void()> operation,
                         float delaySeconds, float repeatSeconds);
    bool IsInvoking(const std::string& name) const;
    void CancelInvoke(const std::string& name);
    void CancelInvoke();  // all of them

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Runtime;
    friend struct EngineCore;

    std::weak_ptr<SceneObject> _owner;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledAndActive = false;  // last state reported through OnEnable/OnDisable
    bool _destroyRequested = false;
    bool _tornDown = false;  // OnDisable/OnDestroy done; never enabled again
};

}  // namespace Engine
