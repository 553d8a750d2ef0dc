#pragma once
// Whether the computer takes a draw offered by its opponent.
#include "rules/board_data.h"
#include "rules/rule.h"
#include "rules/unit_type.h"
#include "shell/flow/computer_level.h"

namespace Game {

// The most the computer may think itself ahead (hundredths of a man) and still agree to a
// draw: an easy computer takes a draw from a slightly better position, an expert only from a
// level or worse one.
int DrawAcceptanceMargin(ComputerLevel level);

// The computer playing `computer` judges `board`, with `toMove` to move, by the search's
// static evaluation: it accepts when its score is at most its level's margin. A position
// with a capture due is judged as it stands (the evaluation's own approximation).
bool ComputerAcceptsDraw(const ::Rule& rule, const BoardData& board, ::UnitType toMove,
                         ::UnitType computer, ComputerLevel level);

}  // namespace Game
