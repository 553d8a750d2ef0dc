#pragma once
// Between the board model of the rules library and the fast position.
#include "rules/board_data.h"
#include "rules/move_data.h"
#include "search/position.h"

namespace Search {

// Throws std::invalid_argument when the board's size is not the variant's or a piece stands
// on a light square.
Position FromBoard(const Variant& variant, const IBoardData& board, UnitType toMove);
BoardData ToBoard(const Variant& variant, const Position& position);

// The board model's alternative for a fast move; its pointers go into board, which must hold
// the position the move was generated in.
MoveInfoData ToMoveInfo(const Variant& variant, const Move& move, IBoardData& board);
// The fast move for an alternative of GetMoves.
Move FromMoveInfo(const Variant& variant, const MoveInfoData& info);

}  // namespace Search
