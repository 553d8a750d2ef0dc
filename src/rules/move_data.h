#pragma once
// Steps of a move and complete alternatives, as the move generator hands them out.
#include <vector>

#include "rules/box_data.h"

// One step of a move: from a box to a box, capturing at most one piece on the way. All three
// pointers refer into the board model the step was computed on.
struct MoveData {
    BoxData* StartBox = nullptr;
    BoxData* EndBox = nullptr;
    UnitData* DestroyableUnit = nullptr;

    bool IsCut() const { return DestroyableUnit != nullptr; }
    bool operator==(const MoveData&) const = default;
};

// One complete alternative of one piece: a single quiet step, or every step of a capture
// sequence in playing order.
struct MoveInfoData {
    UnitData* Unit = nullptr;
    std::vector<MoveData> Moves;
};

// The generator's result shape: one array per piece that can move, each holding that piece's
// alternatives.
using MoveInfoLists = std::vector<std::vector<MoveInfoData>>;
