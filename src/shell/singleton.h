#pragma once
// One-of-a-kind scene components. Singleton<T> registers the first T component created as
// T's Instance and makes it survive scene changes; a later copy (say, the same manager placed
// in the next scene) destroys its own scene object at once, so the first one stays.
// AutoCreateSingleton<T> also creates the component on first use.
//
// Persistence applies to whole trees: a singleton on a child object makes its root object
// persistent (with every child), since the engine keeps only roots across scene changes.
//
//   class ResourceManager : public Singleton<ResourceManager> { ... };
//   class AnimationManager : public AutoCreateSingleton<AnimationManager> { ... };
//
// A T that overrides Awake calls Singleton<T>::Awake() first and goes on only when
// IsInstance() is true. Main thread only.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

namespace SingletonDetail {

// "Game::Foo" rather than the mangled "N4Game3FooE": the name of an auto-created object.
inline std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// Alive for game code: not destroyed, and no destruction pending at the end of this frame.
template <class T>
bool IsAlive(const Engine::Handle<T>& handle) {
    T* target = handle.Get();
    return target && !target->IsDestroyed();
}

}  // namespace SingletonDetail

template <class T>
class Singleton : public Engine::Component {
public:
    // Empty before the first T is created and once it has been destroyed (from the frame
    // of its Destroy request on).
    static Engine::Handle<T> Instance() {
        return SingletonDetail::IsAlive(_instance) ? _instance : Engine::Handle<T>();
    }
    static void SetInstance(Engine::Handle<T> instance) { _instance = std::move(instance); }

    // True when this component is the registered Instance.
    bool IsInstance() const { return Singleton<T>::Instance().Get() == this; }

protected:
    void Awake() override {
        auto current = Singleton<T>::Instance();
        if (!current) {
            _instance = this->template SelfAs<T>();
            sceneObject().DontDestroyOnLoad();
        } else if (current.Get() != this) {
            Engine::SceneObject::Destroy(SceneObjectHandle());
        }
    }

private:
    static inline Engine::Handle<T> _instance;
};

template <class T>
class AutoCreateSingleton : public Singleton<T> {
public:
    // The registered T, or a new one on a new persistent object named after T's full type
    // name. Needs a running engine.
    static Engine::Handle<T> Instance() {
        if (auto existing = Singleton<T>::Instance()) return existing;
        auto object = Engine::SceneObject::Create(SingletonDetail::ReadableTypeName(typeid(T)));
        auto component = object->template AddComponent<T>();  // its Awake registers it
        return component;
    }
    static void SetInstance(Engine::Handle<T> instance) {
        Singleton<T>::SetInstance(std::move(instance));
    }
};
