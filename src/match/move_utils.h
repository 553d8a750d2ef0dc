#pragma once
// Stateless helpers for moves on the board view.
#include <vector>

#include "match/i_checker_board.h"
#include "match/move.h"

namespace Game::MoveUtils {

// The squares strictly between a step's start and end square on its diagonal, from the
// start side: |dx| - 1 of them for d = end - start, the k-th at start + k * (sign dx, sign dy).
// Empty when either square is gone. Throws std::out_of_range for squares off the board.
std::vector<Handle<IBox>> GetMiddleBoxes(const Move& move, const ICheckerBoard& checkerBoard);

}  // namespace Game::MoveUtils
