#pragma once
// The fast move generator: the legal moves of the side to move, exactly those of the board
// model's GetMoves (captures compulsory, the variant's priority applied), in its own order.
#include <cstdint>
#include <vector>

#include "search/position.h"
#include "search/variant.h"

namespace Search {

using MoveList = std::vector<Move>;

// Clears out and fills it with the legal moves of position.toMove.
void GenerateMoves(const Variant& variant, const Position& position, MoveList& out);

// Whether the side to move must capture (cheaper than generating).
bool HasCapture(const Variant& variant, const Position& position);

// Drops the alternatives that repeat an earlier one's effect (Move::SameEffect), keeping
// the first of each.
void DropSameEffect(MoveList& moves);

// How many legal moves the side to move has, without making them where it can (perft's
// last ply). With unique, moves with the same effect count once (Move::SameEffect).
std::uint64_t CountMoves(const Variant& variant, const Position& position, bool unique,
                         MoveList& scratch);

}  // namespace Search
