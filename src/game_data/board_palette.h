#pragma once
// The colours of the wooden board and its pieces wherever a board is drawn outside a match's
// theme (splash, login, menu, house adverts, avatar discs). They match the classic theme of
// BoardThemes.json; the platform's palette holds only the colours of the interface.
#include "platform/engine/math.h"

namespace Model::Palette {

inline constexpr Engine::Color WoodDark{0x8B, 0x5A, 0x2B, 255};  // board squares
inline constexpr Engine::Color WoodLight{0xE9, 0xC9, 0x9A, 255};
inline constexpr Engine::Color PieceDark{0x22, 0x1E, 0x1C, 255};
inline constexpr Engine::Color PieceDarkRim{0x4A, 0x42, 0x3C, 255};
inline constexpr Engine::Color PieceLight{0xF6, 0xEE, 0xDC, 255};
inline constexpr Engine::Color PieceLightRim{0xC9, 0xB8, 0x98, 255};
inline constexpr Engine::Color Highlight{0x3C, 0xC8, 0x64, 110};  // translucent green on squares

}  // namespace Model::Palette
