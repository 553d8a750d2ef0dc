#pragma once
// A set of playable squares, one bit per square: 72 squares fit the largest board (12x12).
#include <bit>
#include <cstdint>

namespace Search {

using Bits = unsigned __int128;

constexpr Bits Bit(int square) {
    return Bits{1} << square;
}
constexpr bool Has(Bits set, int square) {
    return ((set >> square) & 1) != 0;
}
constexpr int Count(Bits set) {
    return std::popcount(static_cast<std::uint64_t>(set)) +
           std::popcount(static_cast<std::uint64_t>(set >> 64));
}
// The lowest square of a non-empty set.
constexpr int Lowest(Bits set) {
    const auto low = static_cast<std::uint64_t>(set);
    return low != 0 ? std::countr_zero(low)
                    : 64 + std::countr_zero(static_cast<std::uint64_t>(set >> 64));
}
// Removes and returns the lowest square of a non-empty set.
constexpr int PopLowest(Bits& set) {
    const int square = Lowest(set);
    set &= set - 1;
    return square;
}

}  // namespace Search
