#include "platform/engine/scene_object.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine_core.h"
#include "platform/services/errors.h"

namespace Engine {
namespace {

Vec2 Rotate(Vec2 p, float degrees) {
    if (degrees == 0) return p;
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

// True for a handle that was given a target at some point (even one that is gone now).
template <class T>
bool WasAssigned(const Handle<T>& handle) {
    const std::weak_ptr<T> never;
    const auto& weak = handle.Weak();
    return weak.owner_before(never) || never.owner_before(weak);
}

bool FindActiveIn(const std::shared_ptr<SceneObject>& object, const std::string& name,
                  Handle<SceneObject>& found) {
    if (object->IsDestroyed() || !object->ActiveSelf()) return false;
    if (object->Name() == name) {
        found = object->Self();
        return true;
    }
    for (const auto& child : object->Children())
        if (FindActiveIn(child, name, found)) return true;
    return false;
}

}  // namespace

// --- Transform ---------------------------------------------------------------------------

Vec3 Transform::Position() const {
    auto parent = _owner ? _owner->_parent.lock() : nullptr;
    if (!parent) return localPosition;
    const Vec2 xy = parent->_transform.LocalToWorld(localPosition.xy());
    return {xy.x, xy.y, parent->_transform.Position().z + localPosition.z};
}

void Transform::SetPosition(Vec3 world) {
    auto parent = _owner ? _owner->_parent.lock() : nullptr;
    if (!parent) {
        localPosition = world;
        return;
    }
    const Vec2 xy = parent->_transform.WorldToLocal(world.xy());
    localPosition = {xy.x, xy.y, world.z - parent->_transform.Position().z};
}

float Transform::Rotation() const {
    auto parent = _owner ? _owner->_parent.lock() : nullptr;
    return parent ? parent->_transform.Rotation() + localRotation : localRotation;
}

Vec2 Transform::Scale() const {
    auto parent = _owner ? _owner->_parent.lock() : nullptr;
    if (!parent) return localScale;
    const Vec2 p = parent->_transform.Scale();
    return {p.x * localScale.x, p.y * localScale.y};
}

Vec2 Transform::LocalToWorld(Vec2 local) const {
    const Vec2 scaled{local.x * localScale.x, local.y * localScale.y};
    const Vec2 inParent = Rotate(scaled, localRotation) + localPosition.xy();
    auto parent = _owner ? _owner->_parent.lock() : nullptr;
    return parent ? parent->_transform.LocalToWorld(inParent) : inParent;
}

Vec2 Transform::WorldToLocal(Vec2 world) const {
    auto parent = _owner ? _owner->_parent.lock() : nullptr;
    const Vec2 inParent = parent ? parent->_transform.WorldToLocal(world) : world;
    const Vec2 unrotated = Rotate(inParent - localPosition.xy(), -localRotation);
    // A zero scale flattens the object; map everything onto its origin rather than divide by 0.
    return {localScale.x != 0 ? unrotated.x / localScale.x : 0,
            localScale.y != 0 ? unrotated.y / localScale.y : 0};
}

// --- SceneObject -------------------------------------------------------------------------

SceneObject::SceneObject(std::string name) : _name(std::move(name)) {
    _transform._owner = this;
}

SceneObject::~SceneObject() {
    // Components may look at their object from their destructors; detach them first.
    for (auto& component : _components) component->_owner.reset();
}

Handle<SceneObject> SceneObject::Create(std::string name, Handle<SceneObject> parent) {
    auto& rt = EngineCore::Rt();
    auto parentObject = parent.Weak().lock();
    if (!parentObject && WasAssigned(parent))
        throw NullReferenceError("The parent of a new object has been destroyed");
    auto object = std::make_shared<SceneObject>(std::move(name));
    if (parentObject) {
        object->_parent = parentObject;
        parentObject->_children.push_back(object);
    } else {
        rt.sceneRoots.push_back(object);
    }
    return object->Self();
}

void SceneObject::Destroy(Handle<SceneObject> object) {
    auto target = object.Weak().lock();
    if (!target || target->_destroyRequested) return;
    EngineCore::MarkDestroyed(*target);
    EngineCore::Rt().destroyObjects.push_back(target);
}

Handle<SceneObject> SceneObject::Find(const std::string& name) {
    auto& rt = EngineCore::Rt();
    Handle<SceneObject> found;
    for (auto* roots : {&rt.sceneRoots, &rt.persistentRoots})
        for (const auto& root : *roots)
            if (FindActiveIn(root, name, found)) return found;
    return {};
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* object = this; object;) {
        if (!object->_activeSelf) return false;
        auto parent = object->_parent.lock();
        object = parent.get();  // the parent owns the child, so it outlives this walk
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    const bool was = ActiveInHierarchy();
    _activeSelf = active;
    if (ActiveInHierarchy() != was) EngineCore::PropagateActivation(*this);
}

Handle<SceneObject> SceneObject::Parent() const {
    return Handle<SceneObject>(_parent);
}

void SceneObject::SetParent(Handle<SceneObject> parent) {
    auto newParent = parent.Weak().lock();
    if (!newParent && WasAssigned(parent))
        throw NullReferenceError("The new parent has been destroyed");
    if (newParent == _parent.lock()) return;  // includes a root staying a root
    for (auto p = newParent; p; p = p->_parent.lock())
        if (p.get() == this) throw InvalidOperationError("An object cannot be its own ancestor");

    const bool was = ActiveInHierarchy();
    const bool persistent = IsPersistent();
    auto self = EngineCore::Detach(*this);
    if (newParent) {
        _parent = newParent;
        _persistent = false;
        newParent->_children.push_back(self);
    } else {
        auto& rt = EngineCore::Rt();
        _parent.reset();
        _persistent = persistent;
        (persistent ? rt.persistentRoots : rt.sceneRoots).push_back(self);
    }
    if (ActiveInHierarchy() != was) EngineCore::PropagateActivation(*this);
}

Handle<SceneObject> SceneObject::FindChild(const std::string& name, bool recursive) const {
    for (const auto& child : _children)
        if (!child->_destroyRequested && child->_name == name) return child->Self();
    if (recursive)
        for (const auto& child : _children)
            if (auto found = child->FindChild(name, true)) return found;
    return {};
}

void SceneObject::DontDestroyOnLoad() {
    SceneObject* root = this;
    while (auto parent = root->_parent.lock()) root = parent.get();
    if (root->_persistent) return;
    auto& rt = EngineCore::Rt();
    auto self = EngineCore::Detach(*root);
    root->_persistent = true;
    rt.persistentRoots.push_back(self);
}

bool SceneObject::IsPersistent() const {
    const SceneObject* root = this;
    std::shared_ptr<SceneObject> hold;
    while ((hold = root->_parent.lock())) root = hold.get();
    return root->_persistent;
}

void SceneObject::Attach(std::shared_ptr<Component> component) {
    if (!component) throw NullReferenceError("AddComponent was given no component");
    if (!component->_owner.expired() || component->_tornDown)
        throw InvalidOperationError("The component is already attached to an object");
    component->_owner = weak_from_this();
    _components.push_back(component);
    if (_destroyRequested) component->_destroyRequested = true;
    if (!_tornDown && ActiveInHierarchy()) {
        EngineCore::Awaken(*component);
        EngineCore::Refresh(*component);
    }
}

// --- Lifecycle ---------------------------------------------------------------------------

void EngineCore::Awaken(Component& component) {
    if (component._awoken || component._tornDown) return;
    auto owner = component._owner.lock();
    if (!owner || !owner->ActiveInHierarchy()) return;
    component._awoken = true;
    Guard("Awake", [&] { component.Awake(); });
}

void EngineCore::Refresh(Component& component) {
    auto owner = component._owner.lock();
    const bool want = !component._tornDown && component._awoken && component._enabled && owner &&
                      owner->ActiveInHierarchy();
    if (want == component._enabledAndActive) return;
    component._enabledAndActive = want;
    if (want) {
        Guard("OnEnable", [&] { component.OnEnable(); });
    } else {
        StopRoutinesOf(&component);
        CancelInvokes(&component, nullptr);
        Guard("OnDisable", [&] { component.OnDisable(); });
    }
}

void EngineCore::PropagateActivation(SceneObject& object) {
    // Snapshots: the callbacks may add, remove or move components and children.
    const auto components = object._components;
    const auto children = object._children;
    auto stillHere = [&](const std::shared_ptr<Component>& c) {
        return c->_owner.lock().get() == &object;
    };
    if (object.ActiveInHierarchy()) {
        for (const auto& c : components)
            if (stillHere(c)) {
                Awaken(*c);
                Refresh(*c);
            }
        for (const auto& child : children)
            if (child->_parent.lock().get() == &object) PropagateActivation(*child);
    } else {
        for (const auto& child : children)
            if (child->_parent.lock().get() == &object) PropagateActivation(*child);
        for (const auto& c : components)
            if (stillHere(c)) Refresh(*c);
    }
}

void EngineCore::MarkDestroyed(SceneObject& object) {
    object._destroyRequested = true;
    for (auto& c : object._components) c->_destroyRequested = true;
    for (auto& child : object._children) MarkDestroyed(*child);
}

void EngineCore::TeardownComponent(Component& component) {
    if (component._tornDown) return;
    component._destroyRequested = true;
    component._tornDown = true;
    Refresh(component);  // OnDisable when it was enabled
    StopRoutinesOf(&component);
    CancelInvokes(&component, nullptr);
    if (component._awoken) Guard("OnDestroy", [&] { component.OnDestroy(); });
}

void EngineCore::TeardownObject(SceneObject& object) {
    if (object._tornDown) return;
    object._tornDown = true;
    MarkDestroyed(object);
    const auto children = object._children;
    for (const auto& child : children) TeardownObject(*child);
    // Every OnDisable of the object before any of its OnDestroy; components destroyed on
    // their own earlier have had both already.
    std::vector<std::shared_ptr<Component>> components;
    for (const auto& c : object._components)
        if (!c->_tornDown) components.push_back(c);
    for (const auto& c : components) {
        c->_tornDown = true;
        Refresh(*c);
    }
    for (const auto& c : components) {
        StopRoutinesOf(c.get());
        CancelInvokes(c.get(), nullptr);
        if (c->_awoken) Guard("OnDestroy", [&] { c->OnDestroy(); });
    }
}

std::shared_ptr<SceneObject> EngineCore::Detach(SceneObject& object) {
    auto self = object.shared_from_this();
    if (auto parent = object._parent.lock()) {
        std::erase(parent->_children, self);
    } else {
        auto& rt = Rt();
        std::erase(object._persistent ? rt.persistentRoots : rt.sceneRoots, self);
    }
    return self;
}

}  // namespace Engine
