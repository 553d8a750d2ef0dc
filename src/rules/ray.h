#pragma once
// A diagonal ray from a square towards the board edge.
#include <array>
#include <optional>

#include "rules/vec_int.h"

// The coordinates along one diagonal from a square, nearest first, not including the square
// itself. Stored as first coordinate, step and count, so making one costs nothing.
struct Ray {
    VecInt First;
    VecInt Step;
    int Count = 0;

    VecInt operator[](int i) const { return {First.x + i * Step.x, First.y + i * Step.y}; }
    int size() const { return Count; }
};

// The four rays of a square, always in this order; a ray is absent at the board's edge.
enum RayIndex { UpRight = 0, DownRight = 1, DownLeft = 2, UpLeft = 3 };
using CornerRays = std::array<std::optional<Ray>, 4>;
