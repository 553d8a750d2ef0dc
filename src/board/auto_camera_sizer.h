#pragma once
// Sizes the orthographic camera on its own object so a fixed world size fits the screen.
#include <cstdint>

#include "board/constants.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "shell/inilizable.h"

namespace Engine {
class Camera;
}

namespace Game {

// Keeps WORLD_SIZE world units in view, across the screen (HorizontalFit: the fit for a
// portrait phone, where the width is the short side) or up it (VerticalFit). Runs when it is
// added to the camera's object; added before the camera, it tries again on its first frame.
class AutoCameraSizer : public Engine::Component, public IInilizable<> {
public:
    static constexpr float WORLD_SIZE = Constants::WORLD_SIZE;

    enum class Mode : std::int32_t { VerticalFit = 0, HorizontalFit = 1 };

    explicit AutoCameraSizer(Mode mode = Mode::HorizontalFit) : _mode(mode) {}

    // The orthographic size (half the visible height) for a screen of this size.
    static float OrthographicSizeFor(Mode mode, Engine::Vec2 screenSize);

    Mode GetMode() const { return _mode; }
    bool Initialized() const override { return _initialized; }
    // Sets the camera's size once; a warning and no effect when the object has no camera.
    void Init() override;

protected:
    void Awake() override;
    void Start() override { Init(); }

private:
    Mode _mode;
    Engine::Handle<Engine::Camera> _camera;
    bool _initialized = false;
};

}  // namespace Game
