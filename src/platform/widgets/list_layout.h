#pragma once
// Lays out the active child elements of its object one after another, vertically (top to
// bottom) or horizontally (left to right), `spacing` pixels apart inside `padding`. With
// fitContent it sizes its own element along the axis to hold them, keeping its top-left
// corner where it is: the usual content of a scroll view. Children without a RectTransform
// are left alone.
#include "platform/engine/component.h"

namespace Engine {

enum class LayoutAxis { Vertical, Horizontal };
enum class LayoutAlign { Start, Center, End };  // across the axis

class ListLayout : public Component {
public:
    LayoutAxis axis = LayoutAxis::Vertical;
    float spacing = 0;
    float padding = 0;
    LayoutAlign childAlignment = LayoutAlign::Start;
    bool fitContent = false;

    // Places the children now (also done after every frame's Updates).
    void Rebuild();

protected:
    void LateUpdate() override { Rebuild(); }
};

}  // namespace Engine
