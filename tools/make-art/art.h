#pragma once
// The game's pictures, each drawn from code so the project depends on no outside art. Every
// function is deterministic: regenerating gives the same files.
#include <string>

namespace Art {

inline constexpr int AVATAR_COUNT = 8;
inline constexpr int COIN_PACK_COUNT = 5;

// Friendly faces on coloured round badges, each look distinct; index 0 .. AVATAR_COUNT-1.
void DrawAvatar(int index, const std::string& path);
// The coin seen from the front, for prices and balances.
void DrawCoin(const std::string& path);
// Coin store packs, growing with level 1 .. COIN_PACK_COUNT: stacks, a pouch, a chest.
void DrawCoinPack(int level, const std::string& path);
// The gold crown worn by kings.
void DrawCrown(const std::string& path);
// The program's icon for desktop menus (256 x 256): a crowned dark piece on the green table.
void DrawAppIcon(const std::string& path);
// A marble board square, dark or light.
void DrawMarbleSquare(bool dark, const std::string& path);

}  // namespace Art
