#pragma once
// A tappable UI element: its look is the Image on the same object, its size the object's
// RectTransform, its caption the Text among its children. Taps fire onClick while the
// button is interactable (and every opacity group above it is). A button that is not
// interactable looks dimmed and still catches its taps, so nothing behind it fires (an
// opacity group that does not block taps lets them through instead).
#include "platform/engine/drawable.h"
#include "platform/render/tap_event.h"

namespace Engine {

class Image;
class Text;

class Button : public Collider {
public:
    bool interactable = true;
    TapEvent onClick;

    Handle<Image> TargetGraphic() const;
    Handle<Text> Label() const;  // the first Text on the object or below it

    // Interactable, and so is every opacity group above it.
    bool IsInteractable() const;

    bool HitTest(Vec2 screenPoint) const override;
    void OnTap(Vec2 screenPoint) override;
    // Fires onClick as a tap would (when interactable); true when it fired.
    bool Click();

protected:
    void LateUpdate() override;

private:
    double _pressedUntil = -1;
};

// Catches taps on its RectTransform so they do not reach what lies beneath (the dimming
// layer behind a dialog, a card over the board). Does nothing with them.
class TapBlocker : public Collider {
public:
    bool HitTest(Vec2 screenPoint) const override;
    void OnTap(Vec2) override {}
};

}  // namespace Engine
