#pragma once
// The orthographic camera: world objects (y up, in world units) are drawn through it onto
// the screen (logical pixels, y down). The camera's object position is the world point at
// the centre of the screen; orthographicSize is half the visible world height.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {

class Camera : public Component {
public:
    float orthographicSize = 5.0f;

    // The camera that draws the world: the earliest enabled one still active.
    static Handle<Camera> Main();

    // Logical screen size: the runtime's, unless set here (tests, off-screen pictures).
    Vec2 ScreenSize() const;
    void SetScreenSize(Vec2 size) { _screenSize = size; }
    float Aspect() const;         // width / height
    float PixelsPerUnit() const;  // screen height / (2 * orthographicSize)

    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ScreenToWorld(Vec2 screen) const;
    // The world rectangle that the screen shows (x, y: its lower-left corner).
    Rect VisibleWorldRect() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Vec2 Centre() const;
    Vec2 _screenSize{};  // zero: ask the runtime
};

}  // namespace Engine
