#pragma once
// The size and anchor of a UI element. UI lives under a Canvas in logical pixels (origin
// top-left, y down); the object's position is the element's pivot point, and the element
// covers `size` around it (scaled with the object). Rectangles "in the parent" are measured
// from the parent element's top-left corner, the way layouts are authored.
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {

class SceneObject;

class RectTransform : public Component {
public:
    Vec2 size{100, 100};     // logical pixels, before scale
    Vec2 pivot{0.5f, 0.5f};  // 0..1 from the top-left; (0.5, 0.5) scales about the centre

    // The element's rectangle on screen, after every parent's position and scale.
    Rect ScreenRect() const;
    // The element's rectangle measured from the parent element's top-left, unscaled.
    Rect RectInParent() const;
    void SetRectInParent(Rect rect);
    // Offset of this element's top-left from its own position, unscaled.
    Vec2 TopLeftOffset() const { return {-pivot.x * size.x, -pivot.y * size.y}; }
};

// A new UI object with a RectTransform, placed at `rect` in its parent (see above).
Handle<SceneObject> CreateUiObject(const std::string& name, Handle<SceneObject> parent, Rect rect,
                                   Vec2 pivot = {0.5f, 0.5f});
// A Canvas root covering the whole logical screen, its top-left at (0, 0).
Handle<SceneObject> CreateCanvas(const std::string& name, Vec2 screenSize = {720, 1280});

}  // namespace Engine
