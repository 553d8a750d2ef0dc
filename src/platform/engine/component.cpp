#include "platform/engine/component.h"

#include "engine_core.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"

namespace Engine {

SceneObject& Component::sceneObject() const {
    auto owner = _owner.lock();
    if (!owner) throw NullReferenceError("The component is not attached to an object");
    return *owner;  // owned by the tree (or the object being torn down), not by this lock
}

Handle<SceneObject> Component::SceneObjectHandle() const {
    return Handle<SceneObject>(_owner);
}

Transform& Component::transform() const {
    return sceneObject().transform();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    EngineCore::Refresh(*this);
}

bool Component::IsActiveAndEnabled() const {
    if (!_enabled || _tornDown) return false;
    auto owner = _owner.lock();
    return owner && owner->ActiveInHierarchy();
}

void Component::Destroy(Handle<Component> component) {
    auto target = component.Weak().lock();
    if (!target || target->_destroyRequested) return;
    target->_destroyRequested = true;
    EngineCore::Rt().destroyComponents.push_back(target);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    auto& rt = EngineCore::Rt();
    if (!IsActiveAndEnabled()) {
        Platform::LogWarning(
            "A routine cannot start on a component that is not active and enabled");
        return {};  // the never-started routine is destroyed with `routine`
    }
    auto state = routine.Release();
    if (!state || !state->coroutine) return {};
    state->host = weak_from_this();
    rt.routines.push_back(state);
    EngineCore::Resume(state);  // runs up to its first wait now
    return RoutineHandle(state);
}

void Component::StopRoutine(const RoutineHandle& routine) {
    if (routine && routine.State()->host.lock().get() == this) routine.Stop();
}

void Component::StopAllRoutines() {
    EngineCore::StopRoutinesOf(this);
}

void Component::Invoke(const std::string& name, std::function<void()> operation,
                       float delaySeconds) {
    auto& rt = EngineCore::Rt();
    auto call = std::make_shared<Invocation>();
    call->owner = weak_from_this();
    call->ownerKey = this;
    call->name = name;
    call->operation = std::move(operation);
    call->dueAt = rt.time + std::max(0.0f, delaySeconds);
    call->addedFrame = rt.frameCount;
    rt.invocations.push_back(std::move(call));
}

void Component::InvokeRepeating(const std::string& name, std::function<void()> operation,
                                float delaySeconds, float repeatSeconds) {
    Invoke(name, std::move(operation), delaySeconds);
    auto& call = *EngineCore::Rt().invocations.back();
    call.repeating = true;
    call.repeatSeconds = std::max(0.0f, repeatSeconds);  // 0: once every frame
}

bool Component::IsInvoking(const std::string& name) const {
    if (!Runtime::Exists()) return false;
    for (const auto& call : EngineCore::Rt().invocations)
        if (!call->cancelled && call->ownerKey == this && call->name == name) return true;
    return false;
}

void Component::CancelInvoke(const std::string& name) {
    EngineCore::CancelInvokes(this, &name);
}

void Component::CancelInvoke() {
    EngineCore::CancelInvokes(this, nullptr);
}

void EngineCore::CancelInvokes(const Component* owner, const std::string* name) {
    if (!Runtime::Exists()) return;
    for (const auto& call : Rt().invocations)
        if (call->ownerKey == owner && (!name || call->name == *name)) call->cancelled = true;
}

void EngineCore::RunInvocations(Runtime::Impl& rt) {
    // Calls added while firing wait for a later frame (their addedFrame is this one).
    rt.invocationWalk.assign(rt.invocations.begin(), rt.invocations.end());
    for (const auto& call : rt.invocationWalk) {
        if (call->cancelled || call->addedFrame >= rt.frameCount) continue;
        if (rt.time + kTimeEpsilon < call->dueAt) continue;
        auto owner = call->owner.lock();
        if (!owner) {
            call->cancelled = true;
            continue;
        }
        if (!owner->IsActiveAndEnabled()) continue;
        if (call->repeating)
            call->dueAt += call->repeatSeconds;
        else
            call->cancelled = true;
        Guard("an invocation", [&] { call->operation(); });
    }
    rt.invocationWalk.clear();
    std::erase_if(rt.invocations, [](const auto& call) { return call->cancelled; });
}

}  // namespace Engine
