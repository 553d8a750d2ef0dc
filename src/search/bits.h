#pragma once
// A set of playable squares, one bit per square: 72 squares fit the largest board (12x12).
#include <bit>
#include <cstdint>

namespace Search {

using Bits = unsigned __int128;

namespace Detail {
// One set per square: a load is cheaper than a 128-bit shift by a variable count.
struct SquareBits {
    Bits bits[128];
    constexpr SquareBits() : bits() {
        for (int i = 0; i < 128; ++i) bits[i] = Bits{1} << i;
    }
};
inline constexpr SquareBits kSquareBits{};
}  // namespace Detail

constexpr Bits Bit(int square) {
    return Detail::kSquareBits.bits[square];
}
constexpr bool Has(Bits set, int square) {
    return (set & Bit(square)) != 0;
}
constexpr int Count(std::uint64_t set) {
    return std::popcount(set);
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
