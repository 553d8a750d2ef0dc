#pragma once
// Small helpers for building positions in tests.
#include <initializer_list>
#include <string>
#include <vector>

#include "rules/board_data.h"
#include "rules/rule.h"

// One piece of a test position.
struct TestPiece {
    int x;
    int y;
    UnitType side;
    bool king = false;
};

inline TestPiece B(int x, int y) {
    return {x, y, UnitType::Black};
}
inline TestPiece W(int x, int y) {
    return {x, y, UnitType::White};
}
inline TestPiece BK(int x, int y) {
    return {x, y, UnitType::Black, true};
}
inline TestPiece WK(int x, int y) {
    return {x, y, UnitType::White, true};
}

BoardData MakeBoard(int size, std::initializer_list<TestPiece> pieces);

// A position in the notation of the published tables ("W:W31,K32:B1,2"): numbered dark
// squares, the side at the bottom ("W" there, our Black) moving first. International squares
// run 1..50 from the top left; Italian ones 1..32 from the top left.
struct NotatedPosition {
    BoardData board;
    UnitType toMove;
};
NotatedPosition FromInternationalNotation(const std::string& text);
NotatedPosition FromItalianNotation(const std::string& text);

// A rule with the given changes over the defaults, for generator tests.
Rule::Fields Fields8();

// "x,y" of the steps' end boxes joined by spaces, e.g. "4,4 6,6".
std::string EndBoxes(const std::vector<MoveData>& steps);
