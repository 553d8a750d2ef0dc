#pragma once
// Every finished match kept as a PDN file in the data folder's "games", the newest
// KEPT_GAMES of them.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "rules/pdn.h"

namespace Game {

inline constexpr std::size_t KEPT_GAMES = 200;

// Where the games go; empty (the default, as in tests) keeps none. Set by the program.
void SetGamesFolder(std::filesystem::path folder);
const std::filesystem::path& GamesFolder();

// Writes the game as the newest file ("game-00000042.pdn", numbered on) and removes the
// oldest beyond KEPT_GAMES. False, with a warning in the log, when it cannot be written.
bool SaveFinishedGame(const PdnGame& game);
// The saved games' files, the newest first.
std::vector<std::filesystem::path> SavedGames();

}  // namespace Game
