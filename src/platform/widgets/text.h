#pragma once
// A text label: drawn in its RectTransform's rectangle (aligned inside it, wrapped at its
// width), or around the object's position when it has none. DejaVu Sans at `fontSize`
// logical pixels; scales with its object (panel animations) without re-rendering glyphs.
#include <string>

#include "platform/engine/drawable.h"
#include "platform/render/painter.h"

namespace Engine {

class Text : public Drawable {
public:
    std::string text;
    int fontSize = FontSize::Body;
    bool bold = false;
    Color color = Palette::Ink;
    TextAlign alignment = TextAlign::Center;
    VerticalAlign verticalAlignment = VerticalAlign::Middle;
    bool wrap = true;  // break lines at the rectangle's width

    // The size the text takes when drawn, in unscaled pixels.
    Vec2 PreferredSize() const;
    void Draw(Painter& painter) override;
};

}  // namespace Engine
