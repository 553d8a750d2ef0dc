#pragma once
// The start position of a variant, for the game handler and for tools that play from it.
#include <string>
#include <vector>

#include "rules/board_data.h"
#include "rules/rule.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"

// One piece of the start position; Id is "{x},{y}" of its start square ("7,7").
struct StartPiece {
    VecInt Coordinate;
    ::UnitType UnitType = ::UnitType::Black;
    std::string Id;
};

// Black's pieces first, row by row from the bottom, then White's from the top row down;
// within a row from the left. R * (N / 2) pawns per side, none crowned.
std::vector<StartPiece> StartPosition(int boardSize, int pawnInitialRowCount, bool isBlackCorners);
std::vector<StartPiece> StartPosition(const Rule& rule);

// The start position as a board model.
BoardData StartBoard(const Rule& rule);
