#pragma once
// A board coordinate: x is the column from the left, y the row from the bottom.
#include <cstddef>     // std::size_t
#include <functional>  // std::hash

// Small value type copied everywhere the rules talk about squares. Its hash is x * 1000 + y,
// the same number every part of the game (and the wire format) uses for a square.
struct VecInt {
    int x = 0;
    int y = 0;

    constexpr VecInt() = default;
    constexpr VecInt(int x_, int y_) : x(x_), y(y_) {}

    constexpr bool operator==(const VecInt&) const = default;
    constexpr VecInt operator+(VecInt other) const { return {x + other.x, y + other.y}; }
    constexpr VecInt operator-(VecInt other) const { return {x - other.x, y - other.y}; }

    // Wraps like 32-bit arithmetic does; computed unsigned so it never overflows.
    constexpr int HashCode() const {
        return static_cast<int>(static_cast<unsigned>(x) * 1000u + static_cast<unsigned>(y));
    }
};

template <>
struct std::hash<VecInt> {
    std::size_t operator()(const VecInt& v) const noexcept {
        return static_cast<std::size_t>(v.HashCode());
    }
};
