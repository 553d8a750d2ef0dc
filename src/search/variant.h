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
// Square indices run below this (72 squares and 6 gaps on 12x12).
constexpr int kMaxSquares = 80;
constexpr int kMaxRay = 11;

// Squares are numbered as in the notation: 1 is the leftmost playable square of the top row
// (y = N - 1), then left to right, row by row down. The index of a square in a set leaves a
// gap after every second row (the classic "ghost square" layout), so that each diagonal
// direction is one fixed shift of the whole set and a shift off the board lands on a gap or
// outside the board; square sets of pieces never hold a gap.
class Variant {
public:
    explicit Variant(const Rule& rule);

    const ::Rule& Rule() const { return *_rule; }
    int BoardSize() const { return _size; }
    int SquareCount() const { return _squareCount; }
    Bits AllSquares() const { return _all; }
    // Whether every square index is below 64 (boards up to 10x10): the generator then does
    // its whole-set shifts on one machine word.
    bool FitsInWord() const { return (_all >> 64) == 0; }
    // The notation's number of a square index, and back (-1: no such square).
    int Number(int square) const { return _number[static_cast<std::size_t>(square)]; }
    int SquareOfNumber(int number) const;
    // The index difference of one step along ray r.
    int Offset(int r) const { return _offset[static_cast<std::size_t>(r)]; }
    // Every square moved one step along ray r (off the board: gone).
    Bits Shift(Bits set, int r) const {
        const int offset = _offset[static_cast<std::size_t>(r)];
        return (offset > 0 ? set << offset : set >> -offset) & _all;
    }
    // Every square moved one step against ray r.
    Bits ShiftBack(Bits set, int r) const {
        const int offset = _offset[static_cast<std::size_t>(r)];
        return (offset > 0 ? set >> offset : set << -offset) & _all;
    }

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
    // The weight of each criterion's rank in a piece's score: 10^(5 - j), as the board
    // model ranks them, computed once instead of per capture position.
    std::vector<std::int64_t> priorityWeight;

private:
    static std::size_t Index(int square, int r) {
        return static_cast<std::size_t>(square * kRayCount + r);
    }

    const ::Rule* _rule;
    int _size;
    int _squareCount = 0;
    Bits _all = 0;
    std::array<VecInt, kMaxSquares> _coordinates{};
    std::array<int, kMaxSquares> _number{};
    std::vector<int> _squareOfNumber;
    std::array<int, kRayCount> _offset{};
    std::vector<int> _squareAt;
    std::array<std::uint8_t, kMaxSquares * kRayCount> _rayLength{};
    std::array<std::array<std::uint8_t, kMaxRay>, kMaxSquares * kRayCount> _rays{};
    std::array<Bits, kMaxSquares * kRayCount> _near{};
    std::array<Bits, kMaxSquares * kRayCount> _behind{};
    std::array<Bits, 2> _promotion{};
};

}  // namespace Search
