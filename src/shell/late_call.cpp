#include "shell/late_call.h"

#include "platform/engine/scene_object.h"

Engine::Handle<LateCall> LateCall::Create() {
    return Engine::SceneObject::Create("LateCall")->AddComponent<LateCall>();
}

void LateCall::Call(Condition condition, std::function<void()> onFinished) {
    StartRoutine(WaitAndFinish(std::move(condition), std::move(onFinished)));
}

Engine::Routine LateCall::WaitAndFinish(Condition condition, std::function<void()> onFinished) {
    if (!condition) co_return;
    while (!condition()) co_await Engine::NextFrame();
    // The routine stops with this component, so `this` is alive whenever it runs.
    const auto object = SceneObjectHandle();
    try {
        if (onFinished) onFinished();
    } catch (...) {
        // A failing callback still must not leave its LateCall behind for the scene's life.
        Engine::SceneObject::Destroy(object);
        throw;
    }
    Engine::SceneObject::Destroy(object);
}
