// Capture sequences of one piece.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "rules/corner_move_calculator.h"

namespace {

// The parameter is a plain function pointer, so only lambdas without captures fit. A test that
// needs a captured value has to fill the fields itself.
Rule MakeRule(void (*change)(Rule::Fields&)) {
    Rule::Fields f = Fields8();
    change(f);
    return Rule(f);
}

// Every capture sequence of the piece on (x, y), as "end boxes" texts.
std::vector<std::string> Sequences(const Rule& rule, BoardData& board, int x, int y) {
    // The box must hold a piece, as its side is read straight away. The whole side is searched and
    // then filtered by piece pointer, so a better capture by another piece can leave this result
    // empty.
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(board);
    std::vector<std::string> result;
    for (const auto& piece : calculator.GetAllCuts(board.Item(x, y).Unit->UnitType)) {
        for (const MoveInfoData& info : piece) {
            if (info.Unit == board.Item(x, y).Unit) result.push_back(EndBoxes(info.Moves));
        }
    }
    return result;
}

using Texts = std::vector<std::string>;

// The rules below differ from Fields8() in at most one field, so a changed result points to that
// field. This one changes nothing and also shows the default for kings, free landing.
const Rule kForwardPawns = MakeRule([](Rule::Fields&) {});
const Rule kBackwardPawns = MakeRule([](Rule::Fields& f) { f.allowBackwardCutForPawns = true; });
const Rule kFlyingFree = MakeRule([](Rule::Fields& f) { f.canLeadMoveMultiBox = true; });
const Rule kFixedKings = MakeRule([](Rule::Fields& f) { f.isLeadCutEndPositionFixed = true; });

}  // namespace

TEST(Captures, APawnJumpsAndGoesOnJumpingUntilBlocked) {
    BoardData one = MakeBoard(8, {B(2, 2), W(3, 3)});
    EXPECT_EQ(Sequences(kForwardPawns, one, 2, 2), Texts{"4,4"});
    BoardData two = MakeBoard(8, {B(2, 2), W(3, 3), W(5, 5)});
    EXPECT_EQ(Sequences(kForwardPawns, two, 2, 2), Texts{"4,4 6,6"});
    // The own pawn on (6,6) stops the second jump, but the first still counts as a full sequence.
    BoardData blocked = MakeBoard(8, {B(2, 2), W(3, 3), W(5, 5), B(6, 6)});
    EXPECT_EQ(Sequences(kForwardPawns, blocked, 2, 2), Texts{"4,4"});
    // (4,4), the landing box, is occupied. With no chain passed in and nothing to capture, the
    // result is empty and does not hold one empty chain.
    BoardData none = MakeBoard(8, {B(2, 2), W(3, 3), W(4, 4)});
    CornerMoveCalculator calculator(kForwardPawns);
    calculator.SetBoard(none);
    EXPECT_TRUE(calculator
                    .GetAllMoveCuts(none.Item(2, 2), false, true, MoveDirection::Positive,
                                    UnitType::White, false, false, nullptr)
                    .empty());
}

TEST(Captures, PawnsTakeBackwardsAndTakeKingsOnlyWhereTheRuleSays) {
    // The White piece lies below the Black pawn, and Black moves towards higher y, so taking it is
    // a backward capture.
    BoardData behind = MakeBoard(8, {B(4, 4), W(3, 3)});
    EXPECT_TRUE(Sequences(kForwardPawns, behind, 4, 4).empty());
    EXPECT_EQ(Sequences(kBackwardPawns, behind, 4, 4), Texts{"2,2"});

    // Only the victim's crown differs from the simple jump above, so the refusal comes from the
    // rule on taking kings.
    BoardData king = MakeBoard(8, {B(2, 2), WK(3, 3)});
    EXPECT_TRUE(Sequences(kForwardPawns, king, 2, 2).empty());
    const Rule takesKings = MakeRule([](Rule::Fields& f) { f.allowPawnCutLead = true; });
    EXPECT_EQ(Sequences(takesKings, king, 2, 2), Texts{"4,4"});
}

TEST(Captures, AKingWithFreeLandingMayStopOnEveryEmptyBoxBehindThePieceNearestFirst) {
    // The victim is three boxes away. Each empty box beyond it up to the edge is a sequence of its
    // own.
    BoardData board = MakeBoard(8, {BK(0, 0), W(3, 3)});
    EXPECT_EQ(Sequences(kFlyingFree, board, 0, 0), (Texts{"4,4", "5,5", "6,6", "7,7"}));
    EXPECT_EQ(Sequences(kForwardPawns, board, 0, 0), (Texts{"4,4", "5,5", "6,6", "7,7"}))
        << "free landing looks past empty boxes even without flying moves";
}

TEST(Captures, AFlyingKingWithFixedLandingLandsRightBehindAndTakesKingsOnlyWhenAdjacent) {
    const Rule rule = MakeRule([](Rule::Fields& f) {
        f.canLeadMoveMultiBox = true;
        f.isLeadCutEndPositionFixed = true;
    });
    BoardData pawn = MakeBoard(8, {BK(0, 0), W(3, 3)});
    // Only (4,4) is offered, although (5,5) to (7,7) are empty too.
    EXPECT_EQ(Sequences(rule, pawn, 0, 0), Texts{"4,4"});
    // The same distance that works for a pawn fails for a king; at distance one, below, the king
    // can be taken.
    BoardData farKing = MakeBoard(8, {BK(0, 0), WK(3, 3)});
    EXPECT_TRUE(Sequences(rule, farKing, 0, 0).empty());
    BoardData nearKing = MakeBoard(8, {BK(2, 2), WK(3, 3)});
    EXPECT_EQ(Sequences(rule, nearKing, 2, 2), Texts{"4,4"});
}

TEST(Captures, AChainNeverJumpsAPieceTwiceNorOverOneAlreadyTaken) {
    // After the first pawn the king could only go on by jumping it again, or over it.
    BoardData board = MakeBoard(8, {BK(1, 1), W(2, 2), W(4, 2), W(4, 4), W(2, 4)});
    EXPECT_EQ(Sequences(kFixedKings, board, 1, 1), (Texts{"3,3 5,5", "3,3 5,1", "3,3 1,5"}));
}

TEST(Captures, AKingMayGoRoundAndEndOnItsOwnStartBox) {
    // The mover has left its box for the whole capture, as the federations play it.
    BoardData ring = MakeBoard(8, {BK(2, 2), W(3, 3), W(5, 3), W(5, 1), W(3, 1)});
    EXPECT_EQ(Sequences(kFixedKings, ring, 2, 2), (Texts{"4,4 6,2 4,0 2,2", "4,0 6,2 4,4 2,2"}));
}

TEST(Captures, AFixedLandingMayUseTheBoxOfAPieceTakenEarlierInTheChain) {
    BoardData board = MakeBoard(8, {B(3, 3), W(2, 2), W(1, 1)});
    CornerMoveCalculator calculator(kBackwardPawns);
    calculator.SetBoard(board);
    // The path runs outwards from the pawn, nearest box first, without the pawn's own box.
    BoxData* path[] = {&board.Item(2, 2), &board.Item(1, 1)};
    // The piece on (1,1) still stands on the board. Only this list marks it as taken, and that
    // makes its box a valid landing.
    const std::vector<UnitData*> taken{board.Item(1, 1).Unit};
    const auto cut =
        calculator.GetCut(board.Item(3, 3), path, false, UnitType::White, false, &taken);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->EndBox, &board.Item(1, 1));
    EXPECT_EQ(cut->DestroyableUnit, board.Item(2, 2).Unit);
    // Without the list (1,1) is simply occupied, so there is no capture.
    EXPECT_FALSE(calculator.GetCut(board.Item(3, 3), path, false, UnitType::White, false, nullptr));
    EXPECT_FALSE(calculator.GetCut(board.Item(3, 3), std::span(path, 1), false, UnitType::White,
                                   false, nullptr))
        << "a single box leaves no landing";
}

TEST(Captures, APawnStopsOnItsPromotionRowOnlyWhenTheRuleEndsJumpsThere) {
    // The first landing is on row 7 and a backward capture would follow from there.
    auto sequences = [](bool continueJump) {
        // The fields are filled here because MakeRule cannot take a lambda that captures
        // continueJump.
        Rule::Fields f = Fields8();
        f.allowBackwardCutForPawns = true;
        f.continuePawnJumpAtBoardEnd = continueJump;
        const Rule rule(f);
        // The pawn jumps (4,6) to (5,7) on the last row. Going on over (6,6) to (7,5) leads
        // downwards, so backward captures are on in both runs and only the flag decides.
        BoardData board = MakeBoard(8, {B(3, 5), W(4, 6), W(6, 6)});
        return Sequences(rule, board, 3, 5);
    };
    EXPECT_EQ(sequences(false), Texts{"5,7"});
    EXPECT_EQ(sequences(true), Texts{"5,7 7,5"});
}

TEST(Captures, CutsWithNonFixedEndSkipTakenPiecesAndOccupiedLandings) {
    BoardData board = MakeBoard(8, {BK(0, 0), W(2, 2), W(6, 6)});
    CornerMoveCalculator calculator(kFlyingFree);
    calculator.SetBoard(board);
    std::vector<BoxData*> path;
    // Starts at 1 to leave out the king's own box, and runs to the corner (7,7).
    for (int i = 1; i < 8; ++i) path.push_back(&board.Item(i, i));
    // The king passes the empty (1,1), takes (2,2) and may land on each box up to the next piece.
    // The pawn on (6,6) ends the list and is not taken in the same step.
    EXPECT_EQ(EndBoxes(calculator.GetCutsWithNonFixedEnd(board.Item(0, 0), path, UnitType::White,
                                                         nullptr)),
              "3,3 4,4 5,5");
    // A piece already taken cannot be jumped and still blocks the line: (6,6) has an empty box
    // behind it, but the king does not get past (2,2) to reach it.
    std::vector<UnitData*> taken{board.Item(2, 2).Unit};
    EXPECT_TRUE(
        calculator.GetCutsWithNonFixedEnd(board.Item(0, 0), path, UnitType::White, &taken).empty());
    // With Black as the side to capture, the first piece met is White and nothing can be taken.
    EXPECT_TRUE(calculator.GetCutsWithNonFixedEnd(board.Item(0, 0), path, UnitType::Black, nullptr)
                    .empty());
    // The box right behind the victim is now occupied, which rules out the whole jump, even with
    // empty boxes further on.
    board.PlaceUnit({3, 3}, UnitType::Black);
    EXPECT_TRUE(calculator.GetCutsWithNonFixedEnd(board.Item(0, 0), path, UnitType::White, nullptr)
                    .empty());
}

TEST(Captures, GetAllMoveCutsReturnsTheChainSoFarWhenNothingExtendsIt) {
    BoardData board = MakeBoard(8, {B(2, 2), W(3, 3)});
    CornerMoveCalculator calculator(kForwardPawns);
    calculator.SetBoard(board);
    // The chain is only described, not applied: the pawn is still on (2,2) and (4,4) is empty. The
    // search therefore works from the box and the arguments, not from a piece on the start box.
    const std::vector<MoveData> so_far{
        {&board.Item(2, 2), &board.Item(4, 4), board.Item(3, 3).Unit}};
    const auto result =
        calculator.GetAllMoveCuts(board.Item(4, 4), false, true, MoveDirection::Positive,
                                  UnitType::White, false, false, &so_far);
    // The finished chain comes back unchanged as the single result. This is how a sequence ends,
    // in contrast to the empty result when no chain is passed.
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], so_far);
    // A direction outside the enum yields no captures and does not throw, unlike an unknown
    // CutOrder in ScoreToCutReason.
    EXPECT_TRUE(calculator
                    .GetAllMoveCuts(board.Item(4, 4), false, true, static_cast<MoveDirection>(7),
                                    UnitType::White, false, false, nullptr)
                    .empty());
}
