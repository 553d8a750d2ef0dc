#pragma once
// Draws a world object through the main camera: a sprite, or a plain shape (rectangle,
// rounded rectangle, disc with a rim) for things the game draws without art files (board
// squares, pieces). Sizes are world units; the object's position is the sprite's pivot, or
// the shape's centre; its rotation and scale apply.
#include "platform/engine/drawable.h"
#include "platform/engine/math.h"
#include "platform/render/palette.h"
#include "platform/render/sprite.h"

namespace Engine {

enum class SpriteShape { Sprite, Rect, RoundedRect, Disc };

class SpriteRenderer : public Drawable {
public:
    SpritePtr sprite;  // drawn when shape is Sprite; none draws nothing
    SpriteShape shape = SpriteShape::Sprite;
    Color color = Palette::White;            // tint of the sprite, fill of a shape
    Vec2 size{};                             // world units; zero: the sprite's own (shapes: 1 x 1)
    float cornerRadius = 0.1f;               // RoundedRect, world units
    Color rimColor{0x4A, 0x42, 0x3C, 255};  // Disc
    float rimWidth = 0;                      // Disc, world units; 0: no rim
    bool shadow = false;                     // a soft shadow below and to the right
    bool flipX = false, flipY = false;

    // Size in world units after the object's scale.
    Vec2 WorldSize() const;
    void Draw(Painter& painter) override;
};

}  // namespace Engine
