#pragma once
// The colours of the game's one visual language, so screens built at different times match.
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
inline constexpr Color WoodDark{0x8B, 0x5A, 0x2B, 255};  // board squares
inline constexpr Color WoodLight{0xE9, 0xC9, 0x9A, 255};
inline constexpr Color PieceDark{0x22, 0x1E, 0x1C, 255};
inline constexpr Color PieceDarkRim{0x4A, 0x42, 0x3C, 255};
inline constexpr Color PieceLight{0xF6, 0xEE, 0xDC, 255};
inline constexpr Color PieceLightRim{0xC9, 0xB8, 0x98, 255};
inline constexpr Color Highlight{0x3C, 0xC8, 0x64, 110};  // translucent green on squares

}  // namespace Engine::Palette
