#pragma once
// Scene objects: the tree that every scene is made of. An object has a name, an active flag,
// a parent and children, a transform and components. Objects are owned by their parent (or
// by the scene for roots, or by the persistent root list); everyone else holds a Handle.
// Destroy is a request honoured at the end of the frame, children and components included.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {

// Local transform: position (with depth z), rotation in degrees about the viewing axis
// (counter-clockwise), uniform-or-not scale. World values compose through the parents.
class Transform {
public:
    Vec3 localPosition{};
    float localRotation = 0;  // degrees
    Vec2 localScale{1, 1};

    Vec3 Position() const;  // world position
    void SetPosition(Vec3 world);
    float Rotation() const;  // world rotation, degrees
    Vec2 Scale() const;      // world scale (product of the parents' scales)
    // Maps a point from this object's local space into world space, and back.
    Vec2 LocalToWorld(Vec2 local) const;
    Vec2 WorldToLocal(Vec2 world) const;

private:
    friend class SceneObject;
    SceneObject* _owner = nullptr;
};

class SceneObject : public std::enable_shared_from_this<SceneObject> {
public:
    // Creates an object in the current scene (a root), or as the last child of `parent`.
    static Handle<SceneObject> Create(std::string name, Handle<SceneObject> parent = {});
    // Destroys the object with its children and components at the end of this frame.
    static void Destroy(Handle<SceneObject> object);
    // First active object (depth first, the scene's roots before the persistent ones) with
    // this exact name; empty when none.
    static Handle<SceneObject> Find(const std::string& name);

    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Handle<SceneObject> Self() { return Handle<SceneObject>(weak_from_this()); }

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // The object's own flag, and whether it and all its parents are active.
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);  // fires OnEnable/OnDisable (and Awake on first activation)

    // True from the Destroy request on; the object is freed at the end of the frame.
    bool IsDestroyed() const { return _destroyRequested; }

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    Handle<SceneObject> Parent() const;
    // Moves the object under another parent (empty: becomes a root of its current list).
    // The local transform is kept. Throws InvalidOperationError for a cycle.
    void SetParent(Handle<SceneObject> parent);
    const std::vector<std::shared_ptr<SceneObject>>& Children() const { return _children; }
    Handle<SceneObject> FindChild(const std::string& name, bool recursive = true) const;

    // Marks a root object to survive scene changes (moves it to the persistent list); on a
    // child it marks the child's root.
    void DontDestroyOnLoad();
    bool IsPersistent() const;

    // Components. AddComponent runs Awake at once when the object is active in the
    // hierarchy (else at its first activation), then OnEnable.
    template <class T, class... Args>
    Handle<T> AddComponent(Args&&... args) {
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        Attach(component);
        return Handle<T>(std::weak_ptr<T>(component));
    }
    template <class T>
    Handle<T> GetComponent() const {
        for (const auto& c : _components)
            if (auto typed = std::dynamic_pointer_cast<T>(c); typed && !c->IsDestroyed())
                return Handle<T>(std::weak_ptr<T>(typed));
        return {};
    }
    template <class T>
    std::vector<Handle<T>> GetComponents() const {
        std::vector<Handle<T>> found;
        for (const auto& c : _components)
            if (auto typed = std::dynamic_pointer_cast<T>(c); typed && !c->IsDestroyed())
                found.emplace_back(std::weak_ptr<T>(typed));
        return found;
    }
    // This object first, then its descendants depth first.
    template <class T>
    Handle<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Handle<T>> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::shared_ptr<Component>>& Components() const { return _components; }

    // Internal to the runtime.
    explicit SceneObject(std::string name);
    void Attach(std::shared_ptr<Component> component);

private:
    friend class Runtime;
    friend class Transform;
    friend class Component;
    friend struct EngineCore;

    std::string _name;
    bool _activeSelf = true;
    bool _destroyRequested = false;
    bool _tornDown = false;    // OnDisable/OnDestroy done, being freed
    bool _persistent = false;  // a root on the persistent list
    Transform _transform;
    std::weak_ptr<SceneObject> _parent;
    std::vector<std::shared_ptr<SceneObject>> _children;
    std::vector<std::shared_ptr<Component>> _components;
};

template <class T>
Handle<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return {};
    if (auto found = GetComponent<T>()) return found;
    for (const auto& child : _children)
        if (auto found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return {};
}

template <class T>
std::vector<Handle<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Handle<T>> found;
    if (!includeInactive && !ActiveInHierarchy()) return found;
    for (auto& c : GetComponents<T>()) found.push_back(c);
    for (const auto& child : _children)
        for (auto& c : child->GetComponentsInChildren<T>(includeInactive)) found.push_back(c);
    return found;
}

}  // namespace Engine
