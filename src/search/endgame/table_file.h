#pragma once
// One material's table on disk: a fixed header (what it is for and a checksum of the
// values), then one byte per position number.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "search/endgame/material.h"
#include "search/variant.h"

namespace Endgame {

// A position's value for the side to move, one byte: a draw, a win or a loss with the
// plies to the next capture or crowning that keeps it (the conversion), or to the end.
using Value = std::uint8_t;
constexpr Value kDraw = 0;
constexpr Value kLossBase = 128;
constexpr int kMaxDistance = 126;
constexpr Value Win(int plies) { return static_cast<Value>(plies); }
constexpr Value Loss(int plies) { return static_cast<Value>(kLossBase + plies); }
constexpr bool IsWin(Value v) { return v != kDraw && v < kLossBase; }
constexpr bool IsLoss(Value v) { return v >= kLossBase; }
constexpr int Distance(Value v) { return IsLoss(v) ? v - kLossBase : v; }

// What a table depends on: the board and the rule's capture, crowning and king flags.
// Variants with equal families play every small ending alike and share their tables.
std::string Family(const Search::Variant& variant);

struct Table {
    std::string family;
    int boardSize = 0;
    Material material;
    std::vector<Value> values;
};

// "FAMILY/NAME.egdb" under a folder.
std::filesystem::path TablePath(const std::filesystem::path& folder, const std::string& family,
                                const Material& material);

// Throws std::runtime_error on a write failure.
void WriteTable(const std::filesystem::path& file, const Table& table);
// Throws std::runtime_error naming what is wrong: missing, short, another kind of file, a
// checksum that does not match.
Table ReadTable(const std::filesystem::path& file);

std::uint64_t Checksum(const std::vector<Value>& values);

}  // namespace Endgame
