#pragma once
// Components that draw. The runtime draws every active Drawable once a frame: the world
// layer (through the camera) first, then the UI layer (logical pixels) on top; within a
// layer, farther (larger z) first, and in tree order for equal depth.
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace Engine {

class Painter;

enum class Layer { World = 0, UI = 1 };

// Marks the root of a UI tree: everything below it is laid out and drawn in logical pixels
// (origin top-left, y down) on top of the world.
class Canvas : public Component {};

class Drawable : public Component {
public:
    virtual void Draw(Painter& painter) = 0;
    virtual Layer DrawLayer() const;  // UI when under a Canvas, World otherwise
    float DrawDepth() const;          // world z of the object
};

// Receives taps. The runtime gives a tap to the single topmost active collider under the
// pointer: UI before world, then the smallest depth, then the last drawn.
class Collider : public Component {
public:
    // The point is in logical screen pixels from the top-left.
    virtual bool HitTest(Vec2 screenPoint) const = 0;
    virtual Layer HitLayer() const;
    float HitDepth() const;
    // Whether taps reach it now (a button's interactable flag, a dimmed group...).
    virtual bool AcceptsTaps() const { return true; }
    // Called with the tap position; subclasses (buttons, board squares) react here.
    virtual void OnTap(Vec2 screenPoint) = 0;
};

}  // namespace Engine
