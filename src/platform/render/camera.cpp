/*
 * Keeps a process-wide list of enabled cameras and converts points between world units and screen
 * pixels. The enable and disable hooks fill and empty the list, which holds weak references, so
 * the main camera is looked up afresh on each call. Both conversions share one scale, taken from
 * the screen height, and turn y over.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"

namespace Engine {
namespace {

std::vector<std::weak_ptr<Camera>>& EnabledCameras() {
    static std::vector<std::weak_ptr<Camera>> cameras;
    return cameras;
}

}  // namespace

Handle<Camera> Camera::Main() {
    auto& cameras = EnabledCameras();
    std::erase_if(cameras, [](const std::weak_ptr<Camera>& c) { return c.expired(); });
    for (const auto& weak : cameras)
        if (auto camera = weak.lock(); camera && camera->IsActiveAndEnabled())
            return Handle<Camera>(weak);
    return {};
}

void Camera::OnEnable() {
    EnabledCameras().push_back(SelfAs<Camera>().Weak());
}

void Camera::OnDisable() {
    Camera* self = this;
    // Entries whose camera is already gone lock to null and are cleared out in the same pass.
    std::erase_if(EnabledCameras(), [self](const std::weak_ptr<Camera>& c) {
        auto locked = c.lock();
        return !locked || locked.get() == self;
    });
}

Vec2 Camera::ScreenSize() const {
    if (_screenSize.x > 0 && _screenSize.y > 0) return _screenSize;
    if (Runtime::Exists()) {
        const RuntimeOptions& options = Runtime::Current().Options();
        return {float(options.width), float(options.height)};
    }
    return {720, 1280};
}

float Camera::Aspect() const {
    Vec2 s = ScreenSize();
    return s.x / s.y;
}

float Camera::PixelsPerUnit() const {
    // The lower bound keeps a size of zero from dividing by zero. A height of 1280 and a size of 5
    // give 128 pixels per unit.
    return ScreenSize().y / (2.0f * std::max(orthographicSize, 1e-4f));
}

Vec2 Camera::Centre() const {
    return transform().Position().xy();
}

Vec2 Camera::WorldToScreen(Vec2 world) const {
    Vec2 s = ScreenSize();
    float ppu = PixelsPerUnit();
    Vec2 c = Centre();
    // At that scale, on 720 by 1280 with the camera at (0, 0), world (1, 2) lands on (488, 384).
    return {s.x * 0.5f + (world.x - c.x) * ppu, s.y * 0.5f - (world.y - c.y) * ppu};
}

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
    Vec2 s = ScreenSize();
    float ppu = PixelsPerUnit();
    Vec2 c = Centre();
    return {c.x + (screen.x - s.x * 0.5f) / ppu, c.y - (screen.y - s.y * 0.5f) / ppu};
}

Rect Camera::VisibleWorldRect() const {
    float h = 2 * orthographicSize;
    float w = h * Aspect();
    Vec2 c = Centre();
    return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

}  // namespace Engine
