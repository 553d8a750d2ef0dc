#pragma once
// The retrograde generator: every position of each material solved from the end back,
// with the tables of the endings its captures and crownings lead to solved first.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "search/endgame/database.h"

namespace Endgame {

struct GenerateOptions {
    int maxPieces = 4;
    bool kingsOnly = false;  // only the endings without men (closed under captures)
    int threads = 1;
    // Where tables are written; a table already there is read instead of made. Empty: kept
    // in memory only.
    std::filesystem::path folder;
    std::function<void(const std::string&)> log;
};

struct MaterialReport {
    Material material;
    std::uint64_t positions = 0;  // numbers in the table, impossible ones included
    std::uint64_t wins = 0, draws = 0, losses = 0;
    int longestWin = 0;   // plies to conversion
    int saturated = 0;    // distances beyond what a byte holds, kept at the largest
    double seconds = 0;
    bool loaded = false;  // read from the folder, not made
};

// Fills database with every material the options ask for; a damaged table in the folder is
// made again (options.log says so). Throws std::runtime_error when a table cannot be
// written.
std::vector<MaterialReport> Generate(Database& database, const GenerateOptions& options);

}  // namespace Endgame
