#pragma once
// A vertical scroll view: its RectTransform is the viewport, `content` (a child element,
// often with a ListLayout) moves inside it, and everything under the scroll view is
// clipped to the viewport, for drawing and for taps. The position is normalized like the
// engine the game was written for: 1 shows the top of the content, 0 its bottom.
#include "platform/engine/drawable.h"
#include "platform/engine/handle.h"

namespace Engine {

class SceneObject;

class ScrollView : public Collider {
public:
    Handle<SceneObject> content;

    float VerticalNormalizedPosition() const { return _position; }
    // Clamped into 0..1; moves the content at once.
    void SetVerticalNormalizedPosition(float position);
    // Moves the content by this many pixels (positive: towards its bottom).
    void ScrollBy(float pixels);
    // How far the content can move: its height beyond the viewport's, never negative.
    float ScrollRange() const;
    Rect Viewport() const;

    // Lays out the content (its ListLayout, when it has one) and places it.
    void Apply();

    // Taps on the viewport's empty parts stop here.
    bool HitTest(Vec2 screenPoint) const override;
    void OnTap(Vec2) override {}

protected:
    void LateUpdate() override { Apply(); }

private:
    float _position = 1;
};

}  // namespace Engine
