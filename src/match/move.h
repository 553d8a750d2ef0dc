#pragma once
// Moves in terms of the board view: one step, and one complete alternative of one piece.
#include <cstddef>
#include <functional>
#include <vector>

#include "match/i_box.h"
#include "match/i_unit.h"

namespace Game {

// One step on the board view: from a square to a square, capturing at most one piece.
// Equal to another step when all three refer to the same objects (identity, not position).
struct Move {
    Handle<IBox> StartBox;
    Handle<IBox> EndBox;
    Handle<IUnit> DestroyableUnit;  // the captured piece, or empty

    bool IsCut() const { return static_cast<bool>(DestroyableUnit); }
    bool operator==(const Move& other) const {
        return StartBox == other.StartBox && EndBox == other.EndBox &&
               DestroyableUnit == other.DestroyableUnit;
    }
};

// One complete alternative of one piece: its steps in playing order.
struct MoveInfo {
    Handle<IUnit> Unit;
    std::vector<Move> Moves;
};

}  // namespace Game

// Agrees with Move equality: it hashes the objects the handles refer to now.
template <>
struct std::hash<Game::Move> {
    std::size_t operator()(const Game::Move& move) const noexcept {
        std::hash<const void*> h;
        std::size_t seed = h(move.StartBox.Get());
        seed = seed * 31 + h(move.EndBox.Get());
        seed = seed * 31 + h(move.DestroyableUnit.Get());
        return seed;
    }
};
