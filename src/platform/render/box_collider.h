#pragma once
// A tappable rectangle in the world (a board square, a piece), in world units around the
// object's position, through the main camera. Taps fire its listeners.
#include "platform/engine/drawable.h"
#include "platform/engine/math.h"
#include "platform/render/tap_event.h"

namespace Engine {

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};  // in the object's own units (its scale and rotation apply)
    Vec2 offset{};    // of the box centre from the object's position, same units
    TapEvent onTap;

    // The box in world space (x, y: its lower-left corner), ignoring rotation.
    Rect WorldBox() const;
    bool HitTest(Vec2 screenPoint) const override;
    void OnTap(Vec2 screenPoint) override;
};

}  // namespace Engine
