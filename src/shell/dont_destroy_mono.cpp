#include "shell/dont_destroy_mono.h"

#include "shell/singleton.h"

Engine::Handle<DontDestroyMono> DontDestroyMono::_instance;

Engine::Handle<DontDestroyMono> DontDestroyMono::Instance() {
    if (SingletonDetail::IsAlive(_instance)) return _instance;
    auto object = Engine::SceneObject::Create("");
    object->AddComponent<DontDestroyMono>();  // Awake registers it and makes it persistent
    return _instance;
}

Engine::Handle<Engine::SceneObject> DontDestroyMono::CreateChild(std::string name) {
    return Engine::SceneObject::Create(std::move(name), Instance()->SceneObjectHandle());
}

void DontDestroyMono::Awake() {
    if (!SingletonDetail::IsAlive(_instance)) {
        _instance = SelfAs<DontDestroyMono>();
        // Also for a root placed in a scene: its children must survive scene changes.
        sceneObject().DontDestroyOnLoad();
    } else if (_instance.Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
    }
}
