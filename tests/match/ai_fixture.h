#pragma once
// Positions, move texts and random legal play for the computer player's tests.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "match/ai_move_chooser.h"
#include "rules/asset/rules_asset.h"
#include "rules/board_data.h"
#include "rules/corner_move_calculator.h"
#include "rules/rule.h"

namespace AITests {

// One piece of an arranged position: "B" / "W" pawn, "BK" / "WK" king.
struct Piece {
    VecInt at;
    std::string kind;
};

inline BoardData MakeBoard(int size, const std::vector<Piece>& pieces) {
    BoardData board({size, size});
    for (const Piece& piece : pieces)
        board.PlaceUnit(piece.at, piece.kind[0] == 'B' ? UnitType::Black : UnitType::White,
                        piece.kind.size() > 1);
    return board;
}

inline std::string Text(VecInt c) {
    return std::to_string(c.x) + "," + std::to_string(c.y);
}

// "2,2-3,3" for a step, "2,2x4,4x6,6" for a capture sequence; "none" for no move.
inline std::string Text(const MoveInfoData& move) {
    if (move.Moves.empty()) return "none";
    std::string text = Text(move.Moves.front().StartBox->Coordinate);
    for (const MoveData& step : move.Moves) {
        text += step.IsCut() ? 'x' : '-';
        text += Text(step.EndBox->Coordinate);
    }
    return text;
}

// The pieces of a position as text ("0,0=B 3,3=WK "), to show a board is unchanged.
inline std::string Position(const BoardData& board) {
    std::string text;
    for (const BoxData& box : board.BoxEnumerable()) {
        if (!box.Unit) continue;
        text += Text(box.Coordinate) + "=" + (box.Unit->UnitType == UnitType::Black ? "B" : "W") +
                (box.Unit->Crowned ? "K" : "") + " ";
    }
    return text;
}

// A move as text with the squares of the pieces it captures ("2,2x4,4 takes 3,3"), so moves
// of two copies of a board compare by what they do.
inline std::string FullText(const MoveInfoData& move) {
    std::string text = Text(move);
    for (const MoveData& step : move.Moves)
        if (step.IsCut()) text += " takes " + Text(step.DestroyableUnit->Coordinate);
    return text;
}

inline std::vector<std::string> LegalTexts(BoardData& board, MoveCalculator& calculator,
                                           UnitType side) {
    calculator.SetBoard(board);
    std::vector<std::string> texts;
    for (const auto& alternatives : calculator.GetMoves(side))
        for (const MoveInfoData& move : alternatives) texts.push_back(FullText(move));
    return texts;
}

// The position after `move` (steps of `board`), with the piece crowned when it ends on its
// promotion row, as the game handler does; a fresh model without modifications.
inline BoardData Play(const BoardData& board, const MoveInfoData& move) {
    BoardData next = board;  // the copy's boxes are at the same indices
    const VecInt size = board.BoardSize();
    auto at = [&](const BoxData* box) -> BoxData& {
        return next.Item(box->Coordinate.x, box->Coordinate.y);
    };
    std::vector<MoveData> steps;
    for (const MoveData& step : move.Moves) {
        MoveData copy;
        copy.StartBox = &at(step.StartBox);
        copy.EndBox = &at(step.EndBox);
        if (step.DestroyableUnit)
            copy.DestroyableUnit =
                next.Item(step.DestroyableUnit->Coordinate.x, step.DestroyableUnit->Coordinate.y)
                    .Unit;
        steps.push_back(copy);
    }
    next.ApplyModification(steps);
    BoardData fresh(size);
    for (const BoxData& box : next.BoxEnumerable()) {
        if (!box.Unit) continue;
        const bool crown =
            box.Unit->Crowned || (&box == steps.back().EndBox &&
                                  box.Coordinate.y == PromotionRow(box.Unit->UnitType, size.y));
        fresh.PlaceUnit(box.Coordinate, box.Unit->UnitType, crown);
    }
    return fresh;
}

inline const Rule& RuleById(const std::string& id) {
    const Rule* rule = Rules::Default().Find(id);
    if (rule == nullptr) throw std::runtime_error("no rule " + id);
    return *rule;
}

}  // namespace AITests
