// Coordinates, sides, the board model and the start position.
#include <gtest/gtest.h>

#include <stdexcept>

#include "board_fixture.h"
#include "rules/start_position.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"

TEST(VecInt, ComparesByComponentsHashesAsXTimes1000PlusYAndAddsComponentwise) {
    EXPECT_EQ(VecInt(3, 4), VecInt(3, 4));
    EXPECT_NE(VecInt(3, 4), VecInt(4, 3));
    // 3 * 1000 + 4; std::hash has to agree with HashCode, as the next check shows.
    EXPECT_EQ(VecInt(3, 4).HashCode(), 3004);
    EXPECT_EQ(std::hash<VecInt>{}(VecInt(3, 4)), 3004u);
    EXPECT_EQ(VecInt(1, 2) + VecInt(3, -5), VecInt(4, -3));
    EXPECT_EQ(VecInt(1, 2) - VecInt(3, -5), VecInt(-2, 7));
}

TEST(UnitTypeExtensions, GiveTheOtherSideAndEachSidesForwardAndBackward) {
    using namespace UnitTypeExtensions;
    EXPECT_EQ(Forward(UnitType::Black), MoveDirection::Positive);
    EXPECT_EQ(Backward(UnitType::Black), MoveDirection::Negative);
    EXPECT_EQ(Forward(UnitType::White), MoveDirection::Negative);
    EXPECT_EQ(Backward(UnitType::White), MoveDirection::Positive);
    EXPECT_EQ(Other(UnitType::White), UnitType::Black);
    EXPECT_EQ(Other(UnitType::Black), UnitType::White);
    EXPECT_EQ(ExtensionFunctions::GetOpponent(UnitType::Black), UnitType::White);
    EXPECT_EQ(ExtensionFunctions::ToBoxType(UnitType::White), BoxType::White);
    EXPECT_EQ(ExtensionFunctions::ToUnitType(BoxType::Black), UnitType::Black);
}

TEST(BoxType, IsBlackWhenXPlusYIsEven) {
    EXPECT_EQ(BoxTypeAt({0, 0}), BoxType::Black);
    EXPECT_EQ(BoxTypeAt({1, 0}), BoxType::White);
    EXPECT_EQ(BoxTypeAt({7, 7}), BoxType::Black);
}

TEST(BoardData, StoresBoxesColumnMajorAndRefusesLookupsOffTheList) {
    BoardData board({8, 8});
    // Column-major means index = x * height + y, here 2 * 8 + 5 = 21. Comparing addresses proves
    // that both calls reach the same box, not an equal copy.
    EXPECT_EQ(&board.Item(2, 5), &board.BoxEnumerable()[21]);
    EXPECT_EQ(board.Item(2, 5).Coordinate, VecInt(2, 5));
    EXPECT_EQ(board.BoxEnumerable()[1].Coordinate, VecInt(0, 1));
    // Each coordinate pair here would give an index outside the list of 64 boxes: 8 * 8 = 64 is
    // one past the end and -1 * 8 is before the start.
    EXPECT_THROW(board.Item(8, 0), std::out_of_range);
    EXPECT_THROW(board.Item(-1, 0), std::out_of_range);
}

TEST(BoardData, ClearingACaptureRestoresBothPiecesAndTheirCoordinates) {
    BoardData board = MakeBoard(8, {B(2, 2), W(3, 3)});
    // The pointers are taken before the move, so the later checks show that the same piece objects
    // travel and come back, not lookalikes.
    UnitData* mover = board.Item(2, 2).Unit;
    UnitData* victim = board.Item(3, 3).Unit;
    // A step names its start box, its end box and the piece taken. It points into this board, so
    // it is meaningful only for this board.
    const MoveData step{&board.Item(2, 2), &board.Item(4, 4), victim};
    board.ApplyModification(std::span(&step, 1));
    EXPECT_EQ(board.Item(4, 4).Unit, mover);
    // A piece's own coordinate has to follow its box, both on applying and on clearing.
    EXPECT_EQ(mover->Coordinate, VecInt(4, 4));
    EXPECT_EQ(board.Item(3, 3).Unit, nullptr);
    EXPECT_EQ(board.Item(2, 2).Unit, nullptr);
    EXPECT_FALSE(mover->Crowned);

    board.ClearModifications();
    EXPECT_EQ(board.Item(2, 2).Unit, mover);
    EXPECT_EQ(mover->Coordinate, VecInt(2, 2));
    EXPECT_EQ(board.Item(3, 3).Unit, victim);
    EXPECT_EQ(victim->Coordinate, VecInt(3, 3));
    EXPECT_EQ(board.Item(4, 4).Unit, nullptr);
    // Clearing also empties the record, so there is nothing left to undo a second time.
    EXPECT_TRUE(board.Modifications().empty());
}

TEST(BoardData, ClearingTwoStepsEmptiesTheIntermediateBoxAndDoesNotCrown) {
    BoardData board = MakeBoard(8, {B(2, 5)});
    UnitData* mover = board.Item(2, 5).Unit;
    // The second step starts on (3, 6), which is empty until the first has been applied, so the
    // order of the steps matters.
    const MoveData steps[] = {{&board.Item(2, 5), &board.Item(3, 6), nullptr},
                              {&board.Item(3, 6), &board.Item(4, 7), nullptr}};
    board.ApplyModification(steps);
    EXPECT_EQ(board.Item(4, 7).Unit, mover);
    EXPECT_FALSE(mover->Crowned);  // crowning belongs to the game handler
    board.ClearModifications();
    // A pointer left on the box in between would show one piece on two boxes.
    EXPECT_EQ(board.Item(3, 6).Unit, nullptr);
    EXPECT_EQ(board.Item(4, 7).Unit, nullptr);
    EXPECT_EQ(board.Item(2, 5).Unit, mover);
    EXPECT_EQ(mover->Coordinate, VecInt(2, 5));
}

TEST(BoardData, RefusesAStepFromAnEmptyBoxInsteadOfCrashing) {
    BoardData board = MakeBoard(8, {B(0, 0)});
    // The first step is valid and the second starts on the empty box (5, 5), so the error comes
    // halfway through and the first step stays applied until it is cleared.
    const MoveData steps[] = {{&board.Item(0, 0), &board.Item(1, 1), nullptr},
                              {&board.Item(5, 5), &board.Item(6, 6), nullptr}};
    EXPECT_THROW(board.ApplyModification(steps), std::invalid_argument);
    board.ClearModifications();  // the first step was recorded and is undone
    EXPECT_NE(board.Item(0, 0).Unit, nullptr);
    EXPECT_EQ(board.Item(1, 1).Unit, nullptr);
}

TEST(BoardData, BuildsFromColumnMajorBoxesWithItsOwnPieces) {
    // The piece has no box and lives outside the board, which lets the checks below tell a copied
    // piece from a borrowed one.
    UnitData outside{true, {1, 0}, nullptr, UnitType::White};
    std::vector<BoxData> boxes;
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y) boxes.push_back({{x, y}, nullptr});
    }
    // Index 2 is 1 * 2 + 0 in column-major order.
    boxes[2].Unit = &outside;  // box (1, 0)
    BoardData board(boxes, {2, 2});
    UnitData* copy = board.Item(1, 0).Unit;
    ASSERT_NE(copy, nullptr);
    // The board makes its own piece: crown and side are carried over, but the box pointer is set
    // to the new board's box, where the source had null.
    EXPECT_NE(copy, &outside);
    EXPECT_TRUE(copy->Crowned);
    EXPECT_EQ(copy->UnitType, UnitType::White);
    EXPECT_EQ(copy->Box, &board.Item(1, 0));

    // The swap puts (0, 1) ahead of (0, 0). Since lookups go by index, the constructor refuses
    // boxes out of order, and likewise three boxes for a board of four.
    std::swap(boxes[0], boxes[1]);
    EXPECT_THROW(BoardData(boxes, {2, 2}), std::invalid_argument);
    EXPECT_THROW(BoardData(std::span(boxes).first(3), {2, 2}), std::invalid_argument);
}

TEST(BoardData, CopiesAreIndependentIncludingPendingModifications) {
    BoardData board = MakeBoard(8, {B(2, 2), W(3, 3)});
    const MoveData step{&board.Item(2, 2), &board.Item(4, 4), board.Item(3, 3).Unit};
    board.ApplyModification(std::span(&step, 1));
    // The copy is made while a capture is pending. Its record must point to its own boxes and
    // pieces, or clearing the copy would change the source board.
    BoardData copy = board;
    copy.ClearModifications();
    EXPECT_NE(copy.Item(2, 2).Unit, nullptr);
    EXPECT_NE(copy.Item(3, 3).Unit, nullptr);
    // Both pointers stand for the same pawn, before and after its move, but each board has its own
    // object.
    EXPECT_NE(copy.Item(2, 2).Unit, board.Item(4, 4).Unit);
    EXPECT_EQ(board.Item(2, 2).Unit, nullptr);  // the original is untouched
    EXPECT_EQ(copy.Item(2, 2).Unit->Box, &copy.Item(2, 2));
}

TEST(StartPosition, PlacesEightByEightPiecesInNumberingOrderWithTheirStartSquareAsId) {
    const auto pieces = StartPosition(8, 3, true);
    // Black fills from row 0 upwards and White from row 7 downwards, each row left to right on
    // boxes where x + y is even. Three rows of four give 12 pieces a side.
    const std::vector<VecInt> expected = {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {1, 1}, {3, 1},
                                          {5, 1}, {7, 1}, {0, 2}, {2, 2}, {4, 2}, {6, 2},
                                          {1, 7}, {3, 7}, {5, 7}, {7, 7}, {0, 6}, {2, 6},
                                          {4, 6}, {6, 6}, {1, 5}, {3, 5}, {5, 5}, {7, 5}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].Coordinate, expected[i]) << i;
        EXPECT_EQ(pieces[i].UnitType, i < 12 ? UnitType::Black : UnitType::White) << i;
    }
    // Index 15 is the fourth White piece (12 + 3), the last on the top row.
    EXPECT_EQ(pieces[15].Id, "7,7");
    EXPECT_EQ(pieces[0].Id, "0,0");
}

TEST(StartPosition, SizesAndParityFollowTheVariant) {
    // With the flag false, pieces stand where x + y is odd. Four rows of five make 20 a side, so
    // index 20 is the first White piece, at the left of the top row.
    const auto ten = StartPosition(10, 4, false);
    ASSERT_EQ(ten.size(), 40u);
    EXPECT_EQ(ten[0].Coordinate, VecInt(1, 0));
    EXPECT_EQ(ten[20].Coordinate, VecInt(0, 9));
    // Five rows of six for two sides.
    EXPECT_EQ(StartPosition(12, 5, true).size(), 60u);
    for (const StartPiece& piece : ten) EXPECT_EQ((piece.Coordinate.x + piece.Coordinate.y) % 2, 1);
}
