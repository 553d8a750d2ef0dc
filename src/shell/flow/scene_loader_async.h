#pragma once
// The splash screen's loader: loads the next scene in the background and fills a progress
// bar, holding the new scene back until at least `minLoadTime` seconds have passed, so the
// splash never just flashes by. Starts on its first frame.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

namespace Engine {
class Slider;
}

class SceneLoaderAsync : public Engine::Component {
public:
    static constexpr float DEFAULT_MIN_LOAD_TIME = 1.5f;  // seconds

    SceneLoaderAsync(Engine::Handle<Engine::Slider> slider, std::string sceneName,
                     float minLoadTime = DEFAULT_MIN_LOAD_TIME)
        : _slider(std::move(slider)), _sceneName(std::move(sceneName)), _minLoadTime(minLoadTime) {}

    const std::string& SceneName() const { return _sceneName; }
    float MinLoadTime() const { return _minLoadTime; }

protected:
    void Start() override;

private:
    Engine::Routine LoadAsync();
    void ShowProgress(float value);

    Engine::Handle<Engine::Slider> _slider;
    std::string _sceneName;
    float _minLoadTime;
};
