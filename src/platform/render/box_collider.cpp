/*
 * Turns a box given in an object's own units into answers about screen and world: a tap point goes
 * through the main camera into object space and is compared there, and a tap then runs the
 * listeners.
 */
#include "platform/render/box_collider.h"

#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"

namespace Engine {

Rect BoxCollider::WorldBox() const {
    Vec2 scale = transform().Scale();
    Vec2 centre = transform().Position().xy() + Vec2{offset.x * scale.x, offset.y * scale.y};
    // A mirrored object has a negative scale, and the box must still have a positive width and
    // height.
    float w = std::fabs(size.x * scale.x), h = std::fabs(size.y * scale.y);
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
}

bool BoxCollider::HitTest(Vec2 screenPoint) const {
    Handle<Camera> camera = Camera::Main();
    if (!camera) return false;
    // Tested in the object's own space, so a turned or scaled board still hits true.
    Vec2 local = transform().WorldToLocal(camera->ScreenToWorld(screenPoint));
    Rect box{offset.x - std::fabs(size.x) * 0.5f, offset.y - std::fabs(size.y) * 0.5f,
             std::fabs(size.x), std::fabs(size.y)};
    return box.Contains(local);
}

void BoxCollider::OnTap(Vec2) {
    onTap.Invoke();
}

}  // namespace Engine
