#pragma once
// The look of one board, as authored in BoardThemes.json: square colours (or pictures), the
// two piece looks, the two crown looks and the tray slots where captured pieces are parked.
// It is plain data: the board view turns it into scene objects. Index [0] is always the
// Black side (dark squares, Black pieces), [1] the White side, as in the board view's arrays.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace Content {
class AssetField;
}

namespace Model {

struct SquareLook {
    Engine::Color Colour;
    std::string Picture;  // full path of a picture drawn instead of the colour; empty: none
};

struct PieceLook {
    Engine::Color Fill;
    Engine::Color Rim;
    std::string Picture;  // optional, as for squares
};

struct CrownLook {
    Engine::Color Colour;  // for a crown drawn without the picture
    std::string Picture;   // full path, always present
};

struct ThemeData {
    // The largest variant (12 x 12) gives each side 30 pieces, and every captured piece needs
    // a slot of its own; fewer would fail in the middle of a match.
    static constexpr std::size_t MIN_TRAY_SLOTS = 30;

    std::string Id;
    std::string Name;
    Engine::Vec2 BoardPhysicalSize;     // world units of the whole board
    std::array<SquareLook, 2> Squares;  // [0] dark (Black) square, [1] light (White)
    Engine::Color Highlight;            // overlay of a highlighted square
    std::array<PieceLook, 2> Pieces;    // [0] Black piece, [1] White piece
    Engine::Color PieceShadow;
    float PieceScale = 0.8f;          // piece diameter as a fraction of a square
    std::array<CrownLook, 2> Crowns;  // [0] on a Black king, [1] on a White king
    // Slot positions in the board's plane (board centre at the origin, before any rotation),
    // in the order they are filled: the free holders of captured Black and White pieces.
    std::vector<Engine::Vec2> BlackFreeHoldBoxes;
    std::vector<Engine::Vec2> WhiteFreeHoldBoxes;

    // Reads one entry of the "themes" list; throws Content::ContentError naming the field.
    static ThemeData FromAsset(const Content::AssetField& entry);
};

using ThemeList = std::vector<std::shared_ptr<const ThemeData>>;

// The theme with this id, or nullptr.
std::shared_ptr<const ThemeData> FindTheme(const ThemeList& themes, const std::string& id);

}  // namespace Model

namespace Content {

inline constexpr const char* THEMES_FILE_NAME = "BoardThemes";

// Every theme of the asset, in file order, ids unique.
Model::ThemeList LoadThemes(const std::string& assetName = THEMES_FILE_NAME);

}  // namespace Content
