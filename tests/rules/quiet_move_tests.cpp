// Rays and quiet moves.
#include <gtest/gtest.h>

#include <stdexcept>

#include "board_fixture.h"
#include "rules/corner_move_calculator.h"

namespace {

// Checks which boxes a piece can reach without capturing, and in what order the generator lists
// them. A test hands a board to a CornerMoveCalculator with SetBoard and compares the end boxes,
// as text, with the expected list, so the order counts as much as the content. The calculator
// reads that board in place, so boxes may change between queries without another SetBoard. The two
// rules differ only in canLeadMoveMultiBox, which decides whether kings slide or step.
struct QuietMoves : ::testing::Test {
    Rule pawns{Fields8()};
    Rule flying{[] {
        Rule::Fields f = Fields8();
        f.canLeadMoveMultiBox = true;
        return f;
    }()};
};

// A quiet alternative is a single move, so one piece's alternatives flatten into a plain move list
// that EndBoxes can print.
std::vector<MoveData> Steps(const std::vector<MoveInfoData>& alternatives) {
    std::vector<MoveData> steps;
    for (const MoveInfoData& info : alternatives) {
        EXPECT_EQ(info.Moves.size(), 1u);
        steps.push_back(info.Moves.front());
    }
    return steps;
}

}  // namespace

TEST_F(QuietMoves, PawnsStepForwardOnlyRightRayFirst) {
    BoardData board = MakeBoard(8, {B(0, 0), W(1, 1)});
    CornerMoveCalculator calculator(pawns);
    calculator.SetBoard(board);
    // Clearing the box after SetBoard frees (1,1), the only box ahead of the pawn in the corner.
    board.Item(1, 1).Unit = nullptr;  // Black alone first
    auto black = calculator.GetSimpleMoves(UnitType::Black);
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(EndBoxes(Steps(black[0])), "1,1");

    BoardData white = MakeBoard(8, {W(1, 1)});
    calculator.SetBoard(white);
    auto moves = calculator.GetSimpleMoves(UnitType::White);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(EndBoxes(Steps(moves[0])), "2,0 0,0");
    EXPECT_EQ(moves[0][0].Unit, white.Item(1, 1).Unit);
}

// The pawn on (3,5) is left out altogether instead of giving an empty entry, even though it could
// jump. Column 0 comes before column 6, so (0,2) precedes (6,0) despite its higher row.
TEST_F(QuietMoves, ABlockedPawnDoesNotAppearAndPiecesComeInColumnMajorOrder) {
    BoardData board = MakeBoard(8, {B(3, 5), W(2, 6), W(4, 6), B(0, 2), B(6, 0)});
    CornerMoveCalculator calculator(pawns);
    calculator.SetBoard(board);
    auto moves = calculator.GetSimpleMoves(UnitType::Black);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0][0].Unit->Coordinate, VecInt(0, 2));
    EXPECT_EQ(moves[1][0].Unit->Coordinate, VecInt(6, 0));
}

TEST_F(QuietMoves, FlyingKingsSlideUntilThePiecesAndOtherKingsStepOneBox) {
    BoardData board = MakeBoard(8, {BK(0, 0)});
    CornerMoveCalculator calculator(flying);
    calculator.SetBoard(board);
    EXPECT_EQ(EndBoxes(Steps(calculator.GetSimpleMoves(UnitType::Black)[0])),
              "1,1 2,2 3,3 4,4 5,5 6,6 7,7");
    // The slide now ends at (3,3), the last empty box before the white piece.
    board.PlaceUnit({4, 4}, UnitType::White);
    EXPECT_EQ(EndBoxes(Steps(calculator.GetSimpleMoves(UnitType::Black)[0])), "1,1 2,2 3,3");

    BoardData middle = MakeBoard(8, {BK(3, 3)});
    CornerMoveCalculator stepping(pawns);
    stepping.SetBoard(middle);
    EXPECT_EQ(EndBoxes(Steps(stepping.GetSimpleMoves(UnitType::Black)[0])), "4,4 4,2 2,2 2,4");
}

TEST_F(QuietMoves, CornerEdgeAndInnerBoxesHaveOneTwoAndFourRays) {
    BoardData board({8, 8});
    CornerMoveCalculator calculator(pawns);
    calculator.SetBoard(board);
    // A ray that would leave the board at once is an empty optional, so counting the filled ones
    // gives the number of open diagonals.
    auto present = [&](VecInt c) {
        int n = 0;
        for (const auto& ray : calculator.GetCornerCoordinates(c)) n += ray.has_value();
        return n;
    };
    EXPECT_EQ(present({0, 0}), 1);
    EXPECT_EQ(present({7, 7}), 1);
    EXPECT_EQ(present({0, 3}), 2);
    EXPECT_EQ(present({4, 7}), 2);
    EXPECT_EQ(present({3, 3}), 4);
    // Rays leave out their starting box and run outwards: from (2,1) up-right they hold (3,2),
    // (4,3), (5,4), (6,5) and (7,6), so index 4 is the edge.
    const CornerRays rays = calculator.GetCornerCoordinates({2, 1});
    ASSERT_TRUE(rays[DownLeft].has_value());
    EXPECT_EQ(rays[DownLeft]->size(), 1);
    EXPECT_EQ((*rays[DownLeft])[0], VecInt(1, 0));
    EXPECT_EQ(rays[UpRight]->size(), 5);
    EXPECT_EQ((*rays[UpRight])[4], VecInt(7, 6));
}

TEST_F(QuietMoves, SimpleMovesForBoxRefusesADirectionOutsideTheEnumeration) {
    BoardData board = MakeBoard(8, {B(2, 2)});
    CornerMoveCalculator calculator(pawns);
    calculator.SetBoard(board);
    // The direction argument decides, not the colour: a black pawn asked for Negative gets the
    // boxes below it.
    EXPECT_EQ(
        EndBoxes(calculator.GetSimpleMovesForBox(board.Item(2, 2), false, MoveDirection::Negative)),
        "3,1 1,1");
    try {
        calculator.GetSimpleMovesForBox(board.Item(2, 2), false, static_cast<MoveDirection>(3));
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("direction"), std::string::npos);
    }
}

TEST_F(QuietMoves, SimpleMovesForPathIsNoneForAnEmptyPathOrABlockedStep) {
    BoardData board = MakeBoard(8, {BK(0, 0), W(1, 1)});
    CornerMoveCalculator calculator(flying);
    calculator.SetBoard(board);
    EXPECT_FALSE(calculator.GetSimpleMovesForPath(board.Item(0, 0), {}, false).has_value());
    BoxData* blocked[] = {&board.Item(1, 1), &board.Item(2, 2)};
    EXPECT_FALSE(calculator.GetSimpleMovesForPath(board.Item(0, 0), blocked, false).has_value());
    // With the last argument true, the same blocked path gives a present but empty list, so
    // callers must tell that apart from no value.
    auto sliding = calculator.GetSimpleMovesForPath(board.Item(0, 0), blocked, true);
    ASSERT_TRUE(sliding.has_value());
    EXPECT_TRUE(sliding->empty());
}

TEST_F(QuietMoves, TargetBoxLookupReturnsWholeArraysOfThePiecesThatReachTheBox) {
    BoardData board = MakeBoard(8, {B(2, 2), B(4, 2), B(0, 0)});
    CornerMoveCalculator calculator(pawns);
    calculator.SetBoard(board);
    auto reaching = calculator.GetSimpleMoveForTargetBox(board.Item(3, 3), UnitType::Black);
    ASSERT_EQ(reaching.size(), 2u);
    // The first pawn's move to (1,3) stays in its array although it misses the target, so callers
    // must still pick out the matching move.
    EXPECT_EQ(EndBoxes(Steps(reaching[0])), "3,3 1,3");
    EXPECT_EQ(EndBoxes(Steps(reaching[1])), "5,3 3,3");
    EXPECT_TRUE(calculator.GetSimpleMoveForTargetBox(board.Item(7, 7), UnitType::Black).empty());
}
