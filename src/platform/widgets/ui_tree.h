#pragma once
// What a UI element inherits from the objects above it: opacity groups (alpha, taps) and
// the viewports of scroll views (clipping). UI drawables draw inside a UiDrawScope and UI
// colliders ask IsTappableAt, so a faded or scrolled-away element behaves as it looks.
#include <optional>

#include "platform/engine/math.h"

namespace Engine {

class SceneObject;
class Painter;

// Product of the alphas of the enabled groups on the object and its parents.
float EffectiveAlpha(const SceneObject& object);
// Whether every enabled group on the object and its parents is interactable.
bool GroupsInteractable(const SceneObject& object);
// Whether every enabled group on the object and its parents blocks taps.
bool GroupsBlockTaps(const SceneObject& object);
// The intersection of the viewports of the scroll views above the object (not its own).
std::optional<Rect> EffectiveClip(const SceneObject& object);
// The point lies in `rect`, inside every viewport above, and the groups block taps.
bool IsTappableAt(const SceneObject& object, Rect rect, Vec2 screenPoint);

// Applies an object's opacity and clipping to a painter while it lives. Visible() is false
// when nothing would show (zero alpha, empty clip).
class UiDrawScope {
public:
    UiDrawScope(Painter& painter, const SceneObject& object);
    ~UiDrawScope();
    UiDrawScope(const UiDrawScope&) = delete;
    UiDrawScope& operator=(const UiDrawScope&) = delete;
    bool Visible() const { return _visible; }

private:
    Painter& _painter;
    bool _clipped = false;
    bool _visible = true;
};

}  // namespace Engine
