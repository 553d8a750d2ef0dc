/*
 * Turns short piece lists and numbered-square notation into boards, and move steps back into text
 * that tests can compare. Both notation readers share FromNotation and differ only in board size
 * and in the lambda that maps a square number to a coordinate. Numbers count from the top left
 * while y grows upwards, so the lambdas flip the row.
 */
#include "board_fixture.h"

#include <sstream>
#include <stdexcept>

BoardData MakeBoard(int size, std::initializer_list<TestPiece> pieces) {
    BoardData board({size, size});
    for (const TestPiece& p : pieces) board.PlaceUnit({p.x, p.y}, p.side, p.king);
    return board;
}

namespace {

// squareToCoordinate(n) for n = 1..count; side letters: 'W' is the bottom side (our Black).
template <class SquareToCoordinate>
NotatedPosition FromNotation(const std::string& text, int size, SquareToCoordinate square) {
    NotatedPosition result{BoardData({size, size}), UnitType::Black};
    // This check also guards the reads below: with at least two characters, text[0] exists and
    // substr(2) is valid, giving an empty board for "W:".
    if (text.size() < 2 || text[1] != ':') throw std::invalid_argument("bad position " + text);
    result.toMove = text[0] == 'W' ? UnitType::Black : UnitType::White;
    std::stringstream parts(text.substr(2));
    std::string part;
    while (std::getline(parts, part, ':')) {
        const UnitType side = part[0] == 'W' ? UnitType::Black : UnitType::White;
        std::stringstream items(part.substr(1));
        std::string item;
        while (std::getline(items, item, ',')) {
            const bool king = item[0] == 'K';
            result.board.PlaceUnit(square(std::stoi(king ? item.substr(1) : item)), side, king);
        }
    }
    return result;
}

}  // namespace

NotatedPosition FromInternationalNotation(const std::string& text) {
    return FromNotation(text, 10, [](int n) {
        // Five squares a row: 31 gives row 6, x = 1 and y = 3.
        const int row = (n - 1) / 5;  // 0 at the top
        const int x = 2 * ((n - 1) % 5) + (row % 2 == 0 ? 1 : 0);
        return VecInt{x, 9 - row};
    });
}

NotatedPosition FromItalianNotation(const std::string& text) {
    return FromNotation(text, 8, [](int n) {
        // Four squares a row: 1 gives (0, 7) and 32 gives (7, 0).
        const int row = (n - 1) / 4;  // 0 at the top; pieces stand on x + y odd
        const int x = 2 * ((n - 1) % 4) + (row % 2 == 0 ? 0 : 1);
        return VecInt{x, 7 - row};
    });
}

Rule::Fields Fields8() {
    Rule::Fields f;
    f.id = "test";
    f.boardSize = 8;
    f.pawnInitialRowCount = 3;
    f.isBlackCorners = true;
    return f;
}

std::string EndBoxes(const std::vector<MoveData>& steps) {
    std::string text;
    for (const MoveData& step : steps) {
        // Only landings are written, so the start box does not appear and no steps give an empty
        // text.
        if (!text.empty()) text += ' ';
        text += std::to_string(step.EndBox->Coordinate.x);
        text += ',';
        text += std::to_string(step.EndBox->Coordinate.y);
    }
    return text;
}
