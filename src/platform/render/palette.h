#pragma once
// The colours of the interface's one visual language, so screens built at different times
// match. The board's and the pieces' colours belong to the game (game_data/board_palette.h).
#include "platform/engine/math.h"

namespace Engine::Palette {

inline constexpr Color Table{0x1F, 0x4D, 0x3A, 255};   // the deep green behind everything
inline constexpr Color Card{0xFB, 0xF4, 0xE6, 255};    // cream cards and panels
inline constexpr Color Ink{0x2B, 0x21, 0x18, 255};     // text
inline constexpr Color Gold{0xE8, 0xB3, 0x39, 255};    // coins, crowns
inline constexpr Color Accent{0xD9, 0x62, 0x2B, 255};  // primary buttons
inline constexpr Color Dim{0, 0, 0, 128};              // behind dialogs
inline constexpr Color Shadow{0, 0, 0, 70};            // soft card and piece shadows
inline constexpr Color White{255, 255, 255, 255};

}  // namespace Engine::Palette
