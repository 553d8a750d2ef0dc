#pragma once
// The squares and pieces of a board model.
#include "rules/unit_type.h"
#include "rules/vec_int.h"

struct UnitData;

// One square of a board model. The link to its piece is a plain pointer into the same model;
// the model (BoardData) owns both.
struct BoxData {
    VecInt Coordinate;
    UnitData* Unit = nullptr;
};

// One piece of a board model. Coordinate follows the piece as moves are applied; Box stays the
// square it stood on when the model was built.
struct UnitData {
    bool Crowned = false;
    VecInt Coordinate;
    BoxData* Box = nullptr;
    ::UnitType UnitType = ::UnitType::Black;
};
