#pragma once
// One rule variant laid out for fast move generation: the playable squares of its board
// numbered densely, the diagonal rays of every square, and the rule's flags.
#include <array>
#include <cstdint>
#include <vector>

#include "rules/rule.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"
#include "search/bits.h"

namespace Search {

enum Side : int { Black = 0, White = 1 };
constexpr Side Opponent(Side side) {
    return side == Black ? White : Black;
}
constexpr Side ToSide(UnitType type) {
    return type == UnitType::Black ? Black : White;
}
constexpr UnitType ToUnitType(Side side) {
    return side == Black ? UnitType::Black : UnitType::White;
}

// Rays in the order of the board model's generator: up-right, down-right, down-left, up-left.
// Black moves up (rays 0 and 3), White down (rays 1 and 2).
constexpr int kRayCount = 4;
constexpr int kMaxSquares = 72;
constexpr int kMaxRay = 11;

// Squares are numbered as in the notation: 1 is the leftmost playable square of the top row
// (y = N - 1), then left to right, row by row down; square index = number - 1.
class Variant {
public:
    explicit Variant(const Rule& rule);

    const ::Rule& Rule() const { return *_rule; }
    int BoardSize() const { return _size; }
    int SquareCount() const { return _squareCount; }
    Bits AllSquares() const { return _all; }

    VecInt Coordinate(int square) const { return _coordinates[static_cast<std::size_t>(square)]; }
    // -1 for a light square or one off the board.
    int SquareAt(VecInt c) const;

    // The squares along ray r from a square, nearest first.
    int RayLength(int square, int r) const { return _rayLength[Index(square, r)]; }
    const std::uint8_t* Ray(int square, int r) const { return _rays[Index(square, r)].data(); }
    // The first and second squares along a ray as sets (empty where the ray is shorter).
    Bits Near(int square, int r) const { return _near[Index(square, r)]; }
    Bits Behind(int square, int r) const { return _behind[Index(square, r)]; }

    // Where a side's pawns are crowned.
    Bits PromotionRow(Side side) const { return _promotion[side]; }
    int PromotionY(Side side) const { return side == Black ? _size - 1 : 0; }

    // The rule's flags, read once.
    bool backwardPawnCaptures;
    bool pawnStopsOnFarRow;  // a pawn capturing backwards ends its sequence on its far row
    bool pawnsTakeKings;
    bool flyingKings;
    bool kingLandsBehind;  // fixed landing for kings
    std::vector<CutOrder> priority;

private:
    static std::size_t Index(int square, int r) {
        return static_cast<std::size_t>(square * kRayCount + r);
    }

    const ::Rule* _rule;
    int _size;
    int _squareCount = 0;
    Bits _all = 0;
    std::array<VecInt, kMaxSquares> _coordinates{};
    std::vector<int> _squareAt;
    std::array<std::uint8_t, kMaxSquares * kRayCount> _rayLength{};
    std::array<std::array<std::uint8_t, kMaxRay>, kMaxSquares * kRayCount> _rays{};
    std::array<Bits, kMaxSquares * kRayCount> _near{};
    std::array<Bits, kMaxSquares * kRayCount> _behind{};
    std::array<Bits, 2> _promotion{};
};

}  // namespace Search
