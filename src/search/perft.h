#pragma once
// Perft on the fast generator: move sequences counted per depth, the last ply counted in
// bulk (never played, and its captures counted without being kept where the ranking allows).
#include <cstdint>
#include <vector>

#include "search/position.h"

namespace Search {

// Entry d-1 is perft(d). With unique, alternatives with the same effect (Move::SameEffect)
// count once. threads > 1 shares the first moves out between threads.
std::vector<std::uint64_t> Perft(const Variant& variant, const Position& position, int depth,
                                 bool unique, int threads = 1);

struct Division {
    Move move;
    std::uint64_t count;
};
std::vector<Division> Divide(const Variant& variant, const Position& position, int depth,
                             bool unique, int threads = 1);

}  // namespace Search
