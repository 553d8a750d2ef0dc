#pragma once
// The app's one persistent root object. Code that needs an object outliving every scene
// (downloads, realtime listeners) hangs a child under it with CreateChild. Main thread only.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

class DontDestroyMono : public Engine::Component {
public:
    // The root, created (unnamed, persistent) on first use.
    static Engine::Handle<DontDestroyMono> Instance();
    // A new object with this name under the persistent root.
    static Engine::Handle<Engine::SceneObject> CreateChild(std::string name);

protected:
    void Awake() override;

private:
    static Engine::Handle<DontDestroyMono> _instance;
};
