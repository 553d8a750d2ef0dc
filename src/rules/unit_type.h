#pragma once
// The sides, square colours and vertical directions, with the conversions between them.
#include <cstdint>

#include "rules/vec_int.h"

// The side of a piece. Black starts on the bottom rows and moves first.
enum class UnitType : std::int32_t { Black = 0, White = 1 };

// The colour of a square: Black when x + y is even, whatever the variant.
enum class BoxType : std::int32_t { White = 0, Black = 1 };

// The vertical sense in which a piece may move: up the board, down, or both.
enum class MoveDirection : std::int32_t { Positive = 0, Negative = 1, Both = 2 };

// Side arithmetic the generator and the match engine share.
namespace UnitTypeExtensions {

constexpr UnitType Other(UnitType type) {
    return type == UnitType::Black ? UnitType::White : UnitType::Black;
}
// Black moves up the board (towards its promotion row N-1), White down.
constexpr MoveDirection Forward(UnitType type) {
    return type == UnitType::Black ? MoveDirection::Positive : MoveDirection::Negative;
}
constexpr MoveDirection Backward(UnitType type) {
    return type == UnitType::Black ? MoveDirection::Negative : MoveDirection::Positive;
}

}  // namespace UnitTypeExtensions

// The colour of the box at c (the corner (0, 0) is always Black).
constexpr BoxType BoxTypeAt(VecInt c) {
    return (c.x + c.y) % 2 == 0 ? BoxType::Black : BoxType::White;
}

// The last row in a side's forward direction, where its pawns are crowned.
constexpr int PromotionRow(UnitType type, int boardSize) {
    return type == UnitType::Black ? boardSize - 1 : 0;
}

// Shared conversion helpers. A namespace (not a class) so other subsystems can add theirs.
namespace ExtensionFunctions {

constexpr UnitType GetOpponent(UnitType type) {
    return UnitTypeExtensions::Other(type);
}
constexpr BoxType ToBoxType(UnitType type) {
    return type == UnitType::Black ? BoxType::Black : BoxType::White;
}
constexpr UnitType ToUnitType(BoxType type) {
    return type == BoxType::Black ? UnitType::Black : UnitType::White;
}

}  // namespace ExtensionFunctions
