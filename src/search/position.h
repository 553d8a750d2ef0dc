#pragma once
// A compact position and a move of the fast generator: values, so the next position is a
// function of a position and a move (copy-make).
#include <array>
#include <cstdint>
#include <string>

#include "search/bits.h"
#include "search/variant.h"

namespace Search {

// Longest capture sequence a move can hold; a side never has more pieces than this to lose
// from a start position (30 on 12x12), and the generator stops a chain that would go beyond.
constexpr int kMaxSteps = 40;

// One legal alternative: a quiet step (count 0, path[0] = to) or a capture sequence of count
// jumps, path[i] the box the mover lands on after jump i and taken[i] the piece it takes.
struct Move {
    // The step arrays are left uninitialised: only the first count (or one) entries count,
    // and moves are made by the million.
    Move() {}

    Bits captured = 0;
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    std::uint8_t count = 0;
    std::uint8_t kingsTaken = 0;
    std::int8_t firstKing = -1;  // jump index of the first king taken, -1: none
    std::array<std::uint8_t, kMaxSteps> path;
    std::array<std::uint8_t, kMaxSteps> taken;

    bool IsCapture() const { return count > 0; }
    // Same mover, same final box, same pieces taken: the published tables' "unique" moves.
    bool SameEffect(const Move& other) const {
        return from == other.from && to == other.to && captured == other.captured;
    }
    bool operator==(const Move& other) const;
};

struct Position {
    std::array<Bits, 2> pieces{};  // by side
    Bits kings = 0;
    Side toMove = Black;
    std::uint64_t hash = 0;

    Bits Occupied() const { return pieces[0] | pieces[1]; }
    Bits Empty(const Variant& v) const { return v.AllSquares() & ~Occupied(); }
};

// The position after a move of the side to move; a pawn ending on its far row is crowned.
Position Play(const Variant& variant, const Position& position, const Move& move);
// The same without updating the hash (left stale), for walks that never read it (perft).
Position PlayUnhashed(const Variant& variant, const Position& position, const Move& move);

// The start position of the variant, Black to move.
Position StartPosition(const Variant& variant);

// Zobrist keys (fixed seed, the same in every run): one per square, side and piece kind, and
// one for White to move.
std::uint64_t ComputeHash(const Position& position);

// Notation: square numbers (1 at the top left, see Variant), "x" joining captures and "-"
// a quiet step: "32-28", "26x37x48". FEN: "B:W18,K24:B12,13" (side to move, then White's and
// Black's pieces, K for a king).
std::string MoveText(const Variant& variant, const Move& move);
std::string ToFen(const Variant& variant, const Position& position);
// Throws std::invalid_argument naming what is wrong.
Position FromFen(const Variant& variant, const std::string& fen);

}  // namespace Search
