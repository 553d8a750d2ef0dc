#pragma once
// The fast move generator: the legal moves of the side to move, exactly those of the board
// model's GetMoves (captures compulsory, the variant's priority applied), in its own order.
#include <vector>

#include "search/position.h"
#include "search/variant.h"

namespace Search {

using MoveList = std::vector<Move>;

// Clears out and fills it with the legal moves of position.toMove.
void GenerateMoves(const Variant& variant, const Position& position, MoveList& out);

// Whether the side to move must capture (cheaper than generating).
bool HasCapture(const Variant& variant, const Position& position);

}  // namespace Search
