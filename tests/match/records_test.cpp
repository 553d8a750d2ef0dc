// The match records and the conversions between board view and board model: the model built
// from the view matches it, and the generator's moves map back to the very view objects.
#include <unordered_set>

#include "match/board_conversions.h"
#include "match_fixture.h"
#include "rules/start_position.h"

namespace MatchTests {
namespace {

using ExtensionFunctions::FromMoveData;
using ExtensionFunctions::FromMoveInfoData;
using ExtensionFunctions::ToBoardData;
using ExtensionFunctions::ToData;

using ConversionTest = MatchTest;

// The expected pieces come from StartBoard(rule), not from the view, so the test compares two
// separate routes to the same position, square by square.
TEST_F(ConversionTest, TheModelOfTheStartPositionHasEveryBoxAndThePiecesOnTheStartSquares) {
    StartMatch(PlainRule());
    BoardData model = ToBoardData(*board);
    const BoardData expected = StartBoard(rule);
    ASSERT_EQ(model.BoxEnumerable().size(), 64u);
    EXPECT_EQ(model.BoardSize(), (VecInt{8, 8}));
    int pieces = 0;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            // Taken by reference because the back-pointer check below compares addresses: a copied
            // box would sit elsewhere and never equal box.Unit->Box.
            const BoxData& box = model.Item(x, y);
            EXPECT_EQ(box.Coordinate, (VecInt{x, y}));
            const UnitData* want = expected.Item(x, y).Unit;
            // ASSERT, so that a mismatch ends the test here; past the `continue` both pointers are
            // then known to be non-null and can be dereferenced.
            ASSERT_EQ(box.Unit != nullptr, want != nullptr) << x << "," << y;
            if (!box.Unit) continue;
            ++pieces;
            EXPECT_EQ(box.Unit->UnitType, want->UnitType);
            EXPECT_FALSE(box.Unit->Crowned);
            EXPECT_EQ(box.Unit->Coordinate, (VecInt{x, y}));
            EXPECT_EQ(box.Unit->Box, &box);
        }
    // PlainRule fills three rows a side with four pieces each on an 8-wide board: 3 x 4 x 2 = 24.
    EXPECT_EQ(pieces, 24);
}

// Arrange leaves only two of the match's 24 pieces on the board, so a model that kept anything
// from the start position would count more than two.
TEST_F(ConversionTest, TheModelCarriesKingsAndEmptiedSquares) {
    StartMatch(PlainRule());
    Arrange({{{2, 2}, "B"}, {{5, 5}, "WK"}});
    BoardData model = ToBoardData(*board);
    ASSERT_NE(model.Item(5, 5).Unit, nullptr);
    EXPECT_TRUE(model.Item(5, 5).Unit->Crowned);
    EXPECT_EQ(model.Item(5, 5).Unit->UnitType, ::UnitType::White);
    EXPECT_FALSE(model.Item(2, 2).Unit->Crowned);
    int pieces = 0;
    for (const BoxData& box : model.BoxEnumerable()) pieces += box.Unit != nullptr;
    EXPECT_EQ(pieces, 2);
}

// The round trip runs view, model, generated moves, view moves and back to model steps; each stage
// must keep the grouping and order of the one before, since the loops pair entries by index.
TEST_F(ConversionTest, GeneratedMovesMapToTheViewObjectsAndBackToTheSameModelSteps) {
    StartMatch(BackwardRule());
    // A double capture: (1,5) x (2,6) -> (3,7) x (4,6) -> (5,5), plus quiet pieces around.
    Arrange({{{1, 5}, "B"}, {{2, 6}, "W"}, {{4, 6}, "W"}, {{7, 1}, "B"}});
    // This one model serves both the calculator and ToData below, so the steps made from view
    // moves are compared within the board they were generated on.
    BoardData model = ToBoardData(*board);
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(model);
    // The path climbs to y = 7 and returns to y = 5, so it needs both extras of BackwardRule: a
    // capture backwards and a jump continued from the last row.
    const MoveInfoLists found = calculator.GetMoves(::UnitType::Black);
    // With no moves found the loops below would have nothing to check, and the mapping would go
    // untested.
    ASSERT_FALSE(found.empty());

    const auto converted = FromMoveInfoData(*board, found);
    ASSERT_EQ(converted.size(), found.size());
    const Array2D<Handle<IBox>> boxes = board->Boxes();
    for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(converted[i].size(), found[i].size());
        for (std::size_t j = 0; j < found[i].size(); ++j) {
            const MoveInfoData& data = found[i][j];
            const MoveInfo& info = converted[i][j];
            // The view piece is looked up through the square its model twin stands on, which works
            // because Arrange links piece and square both ways.
            EXPECT_TRUE(info.Unit ==
                        boxes(data.Unit->Coordinate.x, data.Unit->Coordinate.y)->Unit());
            ASSERT_EQ(info.Moves.size(), data.Moves.size());
            for (std::size_t k = 0; k < data.Moves.size(); ++k) {
                const MoveData& step = data.Moves[k];
                const Move& move = info.Moves[k];
                EXPECT_TRUE(move.StartBox ==
                            boxes(step.StartBox->Coordinate.x, step.StartBox->Coordinate.y));
                EXPECT_TRUE(move.EndBox ==
                            boxes(step.EndBox->Coordinate.x, step.EndBox->Coordinate.y));
                EXPECT_EQ(move.IsCut(), step.IsCut());
                // Only a capturing step has a DestroyableUnit to dereference.
                if (step.IsCut()) {
                    const VecInt c = step.DestroyableUnit->Coordinate;
                    EXPECT_TRUE(move.DestroyableUnit == boxes(c.x, c.y)->Unit());
                }
                // The two directions are checked apart: view step to model step here, model step
                // to view step in the next line.
                EXPECT_EQ(ToData(move, model), step);  // same start, end and captured piece
                EXPECT_EQ(FromMoveData(*board, step), move);
            }
        }
    }
    // The capture is compulsory: only the capturing piece has alternatives, ending on (5,5).
    ASSERT_EQ(converted.size(), 1u);
    EXPECT_EQ(converted[0][0].Moves.back().EndBox->Coordinate(), (VecInt{5, 5}));
}

// Each unequal case changes one thing against m: another captured piece, none at all, swapped
// squares, or a different square object.
TEST_F(ConversionTest, StepsAreEqualOnlyWhenAllThreeObjectsAreTheSame) {
    StartMatch(PlainRule());
    Handle<IBox> a = board->BoxAt({0, 0}), b = board->BoxAt({1, 1});
    Handle<IUnit> u = board->units[0], v = board->units[1];
    const Move m{a, b, u};
    EXPECT_EQ(m, (Move{a, b, u}));
    // Equal steps must hash alike, or the unordered_set below could keep both copies.
    EXPECT_EQ(std::hash<Move>{}(m), std::hash<Move>{}(Move{a, b, u}));
    EXPECT_NE(m, (Move{a, b, v}));
    EXPECT_NE(m, (Move{a, b, {}}));
    EXPECT_NE(m, (Move{b, a, u}));
    // Another square object at the same coordinate is still another square.
    Handle<FakeBox> twin = SceneObject::Create("twin")->AddComponent<FakeBox>();
    twin->SetCoordinate({0, 0});
    EXPECT_NE(m, (Move{twin, b, u}));
    EXPECT_TRUE(m.IsCut());
    EXPECT_FALSE((Move{a, b, {}}).IsCut());

    // The first two entries are equal and collapse into one; the third differs in its captured
    // piece, which leaves 2.
    std::unordered_set<Move> set{m, Move{a, b, u}, Move{a, b, v}};
    EXPECT_EQ(set.size(), 2u);
}

TEST(MoveTaskTest, MarkAsCompleteCallsBackEachTimeAndNothingWithoutACallback) {
    MoveTask silent({});
    silent.MarkAsComplete();  // no callback: nothing to call, nothing thrown
    int calls = 0;
    MoveTask task({}, [&] { ++calls; });
    task.MarkAsComplete();
    EXPECT_EQ(calls, 1);
    task.MarkAsComplete();  // the record does not guard; the game handler's callback does
    EXPECT_EQ(calls, 2);
}

// Filled in storage order, a cell's value is x * height + y. With height 2, (1,0) holds 2 and
// (2,1) holds 2 * 2 + 1 = 5.
TEST(Array2DTest, IndexesColumnMajorAndRefusesOutsideIndexes) {
    Array2D<int> grid(3, 2);
    int n = 0;
    for (int& cell : grid) cell = n++;
    EXPECT_EQ(grid(0, 1), 1);
    EXPECT_EQ(grid(1, 0), 2);
    EXPECT_EQ(grid(2, 1), 5);
    EXPECT_THROW(grid(3, 0), std::out_of_range);
    EXPECT_THROW(grid(0, -1), std::out_of_range);
    // Each axis has to be checked by itself: (0,2) would work out to position 2, which lies inside
    // the storage but belongs to (1,0).
    EXPECT_THROW(grid(0, 2), std::out_of_range);
}

}  // namespace
}  // namespace MatchTests
