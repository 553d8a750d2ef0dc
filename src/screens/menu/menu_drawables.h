#pragma once
// Small drawing and layout pieces of the main menu: a grid that places its children in
// rows, a rounded outline (the gold frame of a selected tile), the line icons of the menu
// buttons, and a small chequered board picture for the board sizes.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/drawable.h"
#include "platform/render/palette.h"

namespace MainMenu {

// Places the active children with a RectTransform in rows of `columns` cells of `cell`
// size, `spacing` apart, from the element's top-left; in creation order.
class GridLayout : public Engine::Component {
public:
    int columns = 4;
    Engine::Vec2 cell{140, 180};
    Engine::Vec2 spacing{12, 12};

    void Rebuild();

protected:
    void LateUpdate() override { Rebuild(); }
};

// A rounded outline filling the RectTransform.
class RoundedFrame : public Engine::Drawable {
public:
    Engine::Color color = Engine::Palette::Gold;
    float radius = 20;
    float thickness = 5;

    void Draw(Engine::Painter& painter) override;
};

enum class MenuIconKind : std::int32_t {
    Stats,        // three bars
    Leaderboard,  // a podium with a star
    Gift,         // a wrapped box with a bow
    Video,        // a screen with a play mark
    Help,         // a question mark in a ring
    Settings,     // a gear
    Menu,         // three lines
    Plus,         // a plus sign (buy coins)
    Coin,         // a gold coin
};

// A line icon drawn in the centre of its RectTransform.
class MenuIcon : public Engine::Drawable {
public:
    MenuIconKind kind = MenuIconKind::Menu;
    Engine::Color color = Engine::Palette::Ink;

    void Draw(Engine::Painter& painter) override;
};

// A size x size chequered board filling its RectTransform (wood colours).
class MiniBoard : public Engine::Drawable {
public:
    int size = 8;

    void Draw(Engine::Painter& painter) override;
};

}  // namespace MainMenu
