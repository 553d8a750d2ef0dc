// The capture rule that tells each variant apart, on the shipped rules.
#include <gtest/gtest.h>

#include "board_fixture.h"
#include "rules/asset/rules_asset.h"
#include "rules/corner_move_calculator.h"

namespace {

const Rule& Variant(const char* id) {
    return *Rules::Default().Find(id);
}

// Every legal alternative of a side, as end-box texts, piece by piece.
std::vector<std::string> Legal(const Rule& rule, BoardData& board,
                               UnitType side = UnitType::Black) {
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(board);
    std::vector<std::string> result;
    for (const auto& piece : calculator.GetMoves(side)) {
        for (const MoveInfoData& info : piece) result.push_back(EndBoxes(info.Moves));
    }
    return result;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(Variants, AmericanAndEnglishLetThePlayerChooseAnyCapture) {
    for (const char* id : {"american", "english"}) {
        BoardData board = MakeBoard(8, {B(0, 0), W(1, 1), W(3, 3), B(7, 3), W(6, 4)});
        EXPECT_EQ(Legal(Variant(id), board), (Texts{"2,2 4,4", "5,5"})) << id;
    }
}

TEST(Variants, AmericanPawnsEndTheirCaptureOnThePromotionRow) {
    BoardData board = MakeBoard(8, {B(3, 5), W(4, 6), W(6, 6)});
    EXPECT_EQ(Legal(Variant("american"), board), Texts{"5,7"});
}

TEST(Variants, AmericanKingsStepOneBoxAndCaptureShort) {
    BoardData board = MakeBoard(8, {BK(0, 0), W(2, 2)});
    EXPECT_EQ(Legal(Variant("american"), board), Texts{"1,1"});
}

TEST(Variants, InternationalPawnsPassThePromotionRowAsPawnsAndTheMajorityRules) {
    BoardData board = MakeBoard(10, {B(5, 7), W(6, 8), W(8, 8), B(0, 0), W(1, 1)});
    EXPECT_EQ(Legal(Variant("international"), board), Texts{"7,9 9,7"});
}

TEST(Variants, BrazilianAndCanadianPlayTheInternationalCaptureRule) {
    for (const char* id : {"brazilian", "canadian"}) {
        const Rule& rule = Variant(id);
        BoardData board = MakeBoard(rule.BoardSize(), {B(2, 2), W(1, 1), W(3, 3), W(5, 5)});
        EXPECT_EQ(Legal(rule, board), Texts{"4,4 6,6"}) << id;
    }
    EXPECT_EQ(Variant("canadian").BoardSize(), 12);
}

TEST(Variants, PortugueseTakesTheMostKingsAmongTheLongestSequences) {
    // Both ways take two pieces; only the right one takes a king.
    BoardData board = MakeBoard(8, {B(2, 2), W(3, 3), WK(5, 5), W(1, 3), W(1, 5)});
    EXPECT_EQ(Legal(Variant("portuguese"), board), Texts{"4,4 6,6"});
    EXPECT_EQ(Legal(Variant("brazilian"), board), (Texts{"4,4 6,6", "0,4 2,6"}));
}

TEST(Variants, ItalianPawnsNeverTakeKings) {
    BoardData board = MakeBoard(8, {B(2, 2), WK(3, 3)});
    EXPECT_EQ(Legal(Variant("italian"), board), Texts{"1,3"});
    EXPECT_EQ(Legal(Variant("american"), board), Texts{"4,4"});
}

TEST(Variants, CzechMakesAKingCaptureBeatAPawnsAndLeavesTheKingsSequencesFree) {
    // The king can take one or two pieces; the pawn (5,1) could take two.
    BoardData board = MakeBoard(8, {BK(0, 0), W(1, 1), W(5, 3), B(5, 1), W(6, 2), W(6, 4)});
    const Texts czech = Legal(Variant("czech"), board);
    // Of the king's landing boxes behind (1,1) only (5,5) goes on, so it is the only one.
    EXPECT_EQ(czech, Texts{"5,5 7,3"});

    Rule::Fields freeFields;
    freeFields.boardSize = 8;
    freeFields.canLeadMoveMultiBox = true;
    freeFields.allowPawnCutLead = true;
    freeFields.cutOrders = {CutOrder::FreeChoice};
    const Rule freeChoice(freeFields);
    Texts both = czech;
    both.push_back("7,3 5,5");
    EXPECT_EQ(Legal(freeChoice, board), both);
}

TEST(Variants, CzechKingsCarryACaptureOutInFullButChooseFreelyBetweenCaptures) {
    // White king d8, Black men c7 and c5, and one more man on e7: d8xa5 stops where b6 goes
    // on, so only d8xb6 and its four landings behind c5 count; d8xe7 stays a free choice.
    BoardData board = MakeBoard(8, {WK(3, 7), B(2, 6), B(2, 4), B(4, 6)});
    EXPECT_EQ(Legal(Variant("czech"), board, UnitType::White),
              (Texts{"5,5", "6,4", "7,3", "1,5 3,3", "1,5 4,2", "1,5 5,1", "1,5 6,0"}));
    // The majority rule already kept only the longest; it does not change.
    EXPECT_EQ(Legal(Variant("brazilian"), board, UnitType::White),
              (Texts{"1,5 3,3", "1,5 4,2", "1,5 5,1", "1,5 6,0"}));
}
