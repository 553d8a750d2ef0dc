#pragma once
// A UI picture filling its RectTransform: a sprite (tinted by `color`), or with no sprite a
// plain colour, optionally with rounded corners (cards use 24 px) and a soft drop shadow.
#include "platform/engine/drawable.h"
#include "platform/render/painter.h"

namespace Engine {

class Image : public Drawable {
public:
    static constexpr float kCardRadius = 24;

    SpritePtr sprite;              // none: a plain colour
    Color color = Palette::White;  // the sprite's tint, or the fill
    float cornerRadius = 0;        // plain colours only
    bool shadow = false;
    bool preserveAspect = false;  // fit the sprite inside the rectangle, centred
    // Multiplied into the colour by a Button on the same object (pressed, disabled looks).
    Color stateTint = Palette::White;

    void Draw(Painter& painter) override;
};

}  // namespace Engine
