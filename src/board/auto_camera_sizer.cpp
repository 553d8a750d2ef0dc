/*
 * Sets a camera's orthographic size from the screen's shape, once: Awake tries first, Start tries
 * again, and the first success turns later calls into no-ops.
 */
#include "board/auto_camera_sizer.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/services/log.h"

namespace Game {

float AutoCameraSizer::OrthographicSizeFor(Mode mode, Engine::Vec2 screenSize) {
    if (mode == Mode::VerticalFit) return WORLD_SIZE / 2;
    // Half the world width times height over width: 720 by 1280 gives about 0.89 * WORLD_SIZE. The
    // floor of 1 avoids dividing by a zero width.
    return screenSize.y / std::max(screenSize.x, 1.0f) * WORLD_SIZE * 0.5f;
}

void AutoCameraSizer::Awake() {
    // Added before the camera: leave it to Start, which warns if there is still none.
    if (sceneObject().GetComponent<Engine::Camera>()) Init();
}

void AutoCameraSizer::Init() {
    if (_initialized) return;
    _camera = sceneObject().GetComponent<Engine::Camera>();
    if (!_camera) {
        Platform::LogWarning("AutoCameraSizer: no camera on \"" + sceneObject().Name() + "\"");
        return;
    }
    _camera->orthographicSize = OrthographicSizeFor(_mode, _camera->ScreenSize());
    _initialized = true;
}

}  // namespace Game
