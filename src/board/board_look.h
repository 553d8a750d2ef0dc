#pragma once
// A theme's look with its pictures loaded, shared by every square, highlight and piece that
// the theme builds. Index [0] is the Black side, [1] the White side, as in the theme data.
#include <array>
#include <memory>

#include "game_data/theme_data.h"
#include "platform/engine/math.h"
#include "platform/render/sprite.h"

namespace Game {

// What one square shows: a picture when the theme has one, else a plain colour.
struct SquarePicture {
    Engine::Color Colour;
    Engine::SpritePtr Sprite;  // may be null
    friend bool operator==(const SquarePicture&, const SquarePicture&) = default;
};

struct PieceLook {
    Engine::Color Fill;
    Engine::Color Rim;
    Engine::Color Shadow;
    Engine::SpritePtr Sprite;  // drawn instead of the disc when set
    float Scale = 0.8f;        // diameter as a fraction of the square
};

struct CrownLook {
    Engine::Color Colour;      // used when the picture could not be loaded
    Engine::SpritePtr Sprite;  // may be null
};

struct BoardLook {
    std::array<SquarePicture, 2> Squares;
    Engine::Color Highlight;
    std::array<PieceLook, 2> Pieces;
    std::array<CrownLook, 2> Crowns;

    // Loads the theme's pictures; a picture that cannot be read leaves the colour in use
    // (with a warning in the log), so a broken file never leaves a blank board.
    static std::shared_ptr<const BoardLook> From(const Model::ThemeData& data);
};

}  // namespace Game
