#pragma once
// The drawing of the board view: squares, their highlight, pieces, crowns, and the panels
// behind the board and the trays. Each draws its object's unit square (scaled by the
// object's transform) through the main camera. Pieces and crowns are drawn upright and lit
// from the top-left whatever the board's turn, so a board turned for a White player looks
// the same as one seen by Black.
#include "board/board_look.h"
#include "match/i_box.h"
#include "platform/engine/drawable.h"
#include "platform/engine/math.h"

namespace Game {

// One square: its picture stretched over the square, or its plain colour.
class SquareDrawable : public Engine::Drawable {
public:
    SquarePicture picture;
    void Draw(Engine::Painter& painter) override;
};

// A highlighted square: a translucent overlay, with a dot on a tap target; a square a move
// only passes through gets a fainter overlay and no dot.
class HighlightDrawable : public Engine::Drawable {
public:
    Engine::Color overlay;
    HighlightStyle style = HighlightStyle::Target;
    void Draw(Engine::Painter& painter) override;
};

// The last move's start or end square: a warm frame inside the square, under the pieces.
class LastMoveDrawable : public Engine::Drawable {
public:
    static constexpr Engine::Color COLOUR{0xF2, 0xB1, 0x34, 0xC8};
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
