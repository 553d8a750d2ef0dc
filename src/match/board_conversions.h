#pragma once
// Conversions between the board view and the board model, which every user of the move
// generator goes through:
//   model = ToBoardData(view); generator.SetBoard(model); result = generator.GetMoves(side);
//   FromMoveInfoData(view, result) gives the same alternatives in view terms, in order.
// Converted steps refer to the view objects standing at the model's coordinates when the
// conversion runs; use the result before the view changes.
#include <vector>

#include "match/i_checker_board.h"
#include "match/move.h"
#include "rules/board_data.h"
#include "rules/move_data.h"

namespace ExtensionFunctions {

// A fresh model of the view's position. Throws InvalidOperationError when a square of the
// view is gone (the scene is being torn down).
BoardData ToBoardData(const Game::ICheckerBoard& board);

// The model step of a view step, on `boardData`. Throws InvalidOperationError for a step
// whose squares (or captured piece) are gone, std::out_of_range off the model's board.
MoveData ToData(const Game::Move& move, IBoardData& boardData);

// The view step of a model step. Throws std::out_of_range for coordinates off the view.
Game::Move FromMoveData(const Game::ICheckerBoard& board, const MoveData& moveData);

Game::MoveInfo FromMoveInfoData(const Game::ICheckerBoard& board, const MoveInfoData& data);
std::vector<Game::MoveInfo> FromMoveInfoData(const Game::ICheckerBoard& board,
                                             const std::vector<MoveInfoData>& data);
std::vector<std::vector<Game::MoveInfo>> FromMoveInfoData(const Game::ICheckerBoard& board,
                                                          const MoveInfoLists& data);

}  // namespace ExtensionFunctions
