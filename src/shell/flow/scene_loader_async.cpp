#include "shell/flow/scene_loader_async.h"

#include <algorithm>

#include "platform/engine/runtime.h"
#include "platform/widgets/slider.h"

void SceneLoaderAsync::Start() {
    StartRoutine(LoadAsync());
}

void SceneLoaderAsync::ShowProgress(float value) {
    if (_slider) _slider->SetValue(value);
}

Engine::Routine SceneLoaderAsync::LoadAsync() {
    auto operation = Engine::SceneManager::LoadSceneAsync(_sceneName);
    operation->AllowSceneActivation = false;
    float normalized = 0;
    while (normalized < 1) {
        // No minimum (zero or less) means no waiting, rather than a division by zero.
        const float step = _minLoadTime > 0 ? Engine::Time::deltaTime() / _minLoadTime : 1.0f;
        normalized = std::min(1.0f, normalized + step);
        ShowProgress(std::min(operation->Progress(), normalized));
        co_await Engine::NextFrame();
    }
    operation->AllowSceneActivation = true;
    // The new scene replaces this one (and ends this routine) once the engine activates it.
    while (!operation->IsDone()) {
        ShowProgress(operation->Progress());
        co_await Engine::NextFrame();
    }
}
