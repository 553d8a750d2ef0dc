#pragma once
// The drawing of the board view: squares, their highlight, pieces, crowns, and the panels
// behind the board and the trays. Each draws its object's unit square (scaled by the
// object's transform) through the main camera. Pieces and crowns are drawn upright and lit
// from the top-left whatever the board's turn, so a board turned for a White player looks
// the same as one seen by Black.
#include "board/board_look.h"
#include "platform/engine/drawable.h"
#include "platform/engine/math.h"

namespace Game {

// One square: its picture stretched over the square, or its plain colour.
class SquareDrawable : public Engine::Drawable {
public:
    SquarePicture picture;
    void Draw(Engine::Painter& painter) override;
};

// A highlighted square: a translucent overlay and a dot that marks it as a tap target.
class HighlightDrawable : public Engine::Drawable {
public:
    Engine::Color overlay;
    void Draw(Engine::Painter& painter) override;
};

// A draughts piece: a soft shadow, the edge of the disc seen below it, a rim, a ridge and a
// touch of gloss. Its diameter is look.Scale of the object's size.
class PieceDrawable : public Engine::Drawable {
public:
    PieceLook look;
    void Draw(Engine::Painter& painter) override;
};

// The crown on a king, `scale` of the object's size wide.
class CrownDrawable : public Engine::Drawable {
public:
    CrownLook look;
    float scale = 0.5f;
    void Draw(Engine::Painter& painter) override;
};

// A rounded panel with an inner edge line and an optional shadow: the board's frame and the
// trays of captured pieces. `cornerRadius` and `edgeWidth` are world units.
class PanelDrawable : public Engine::Drawable {
public:
    Engine::Color fill;
    Engine::Color edge{0, 0, 0, 0};
    float cornerRadius = 0.1f;
    float edgeWidth = 0;
    bool shadow = false;
    void Draw(Engine::Painter& painter) override;
};

}  // namespace Game
