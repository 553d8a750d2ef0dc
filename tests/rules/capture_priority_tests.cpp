// Ranking capture sequences and the legal-move list.
#include <gtest/gtest.h>

#include <stdexcept>

#include "board_fixture.h"
#include "rules/asset/rules_asset.h"
#include "rules/corner_move_calculator.h"
#include "rules/rules_log.h"

namespace {

// Pawns may take kings, and a king lands right behind its victim, so a king's sequences differ by
// what they take and not by where they stop.
Rule WithOrders(std::vector<CutOrder> orders) {
    Rule::Fields f = Fields8();
    f.cutOrders = std::move(orders);
    f.allowPawnCutLead = true;
    f.isLeadCutEndPositionFixed = true;
    return Rule(f);
}

// One text per piece: "x,y: sequence | sequence".
std::vector<std::string> Describe(const MoveInfoLists& moves) {
    std::vector<std::string> result;
    for (const auto& piece : moves) {
        // at(0) throws on an empty list, so each piece listed must have at least one sequence. The
        // coordinate is read after the search and must be the start box again, not a landing.
        const VecInt c = piece.at(0).Unit->Coordinate;
        std::string text = std::to_string(c.x) + "," + std::to_string(c.y) + ":";
        for (std::size_t i = 0; i < piece.size(); ++i) {
            text += i == 0 ? " " : " | ";
            text += EndBoxes(piece[i].Moves);
        }
        result.push_back(text);
    }
    return result;
}

using Texts = std::vector<std::string>;

// Some tests call this twice with one board, so they rely on the search leaving the position as it
// found it.
Texts Cuts(const Rule& rule, BoardData& board, UnitType side = UnitType::Black) {
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(board);
    return Describe(calculator.GetAllCuts(side));
}

// (0,0) and (6,0) take two pawns each, (7,3) takes one.
BoardData TwoTwoOne() {
    // (0,0) jumps (1,1) and (3,3); (6,0) jumps (5,1) and the same (3,3); (7,3) jumps only (6,4).
    return MakeBoard(8, {B(0, 0), W(1, 1), W(3, 3), B(6, 0), W(5, 1), B(7, 3), W(6, 4)});
}

}  // namespace

TEST(CapturePriority, ACaptureAnywhereLeavesOnlyCaptures) {
    const Rule rule = WithOrders({});
    // (4,2) can take (5,3). The pawn on (0,0) has a plain step to (1,1), which must not be listed
    // while that capture exists.
    BoardData board = MakeBoard(8, {B(0, 0), B(4, 2), W(5, 3)});
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(board);
    EXPECT_EQ(Describe(calculator.GetMoves(UnitType::Black)), Texts{"4,2: 6,4"});
    // The box is emptied behind the calculator's back, and the next call must see it without
    // another SetBoard.
    board.Item(5, 3).Unit = nullptr;
    EXPECT_EQ(Describe(calculator.GetMoves(UnitType::Black)),
              (Texts{"0,0: 1,1", "4,2: 5,3 | 3,3"}));
    // No White piece is left, which gives an empty list and not an error.
    EXPECT_TRUE(calculator.GetMoves(UnitType::White).empty());
}

TEST(CapturePriority, AnEmptyListActsAsMostPiecesAndTiesKeepColumnMajorOrder) {
    BoardData board = TwoTwoOne();
    // The one-piece capture from (7,3) is dropped. The two that tie come in order of x, because
    // boxes are walked column by column.
    const Texts majority{"0,0: 2,2 4,4", "6,0: 4,2 2,4"};
    EXPECT_EQ(Cuts(WithOrders({}), board), majority);
    EXPECT_EQ(Cuts(WithOrders({CutOrder::MultipleCut}), board), majority);
}

TEST(CapturePriority, FreeChoiceKeepsEverySequenceOfEveryPiece) {
    BoardData board = TwoTwoOne();
    EXPECT_EQ(Cuts(WithOrders({CutOrder::FreeChoice}), board),
              (Texts{"0,0: 2,2 4,4", "6,0: 4,2 2,4", "7,3: 5,5"}));
}

TEST(CapturePriority, TheItalianWorkedExamplePrefersTheKingTakingAKingLate) {
    // Pawn (5,1) takes two pawns; king (0,0) takes two pawns, or a pawn and then a king.
    BoardData board =
        MakeBoard(8, {BK(0, 0), W(1, 1), W(3, 3), WK(1, 3), B(5, 1), W(6, 2), W(6, 4)});
    std::vector<std::string> log;
    // The sink holds a reference to the local log, so it is reset before the test ends, and before
    // the second ranking could add lines.
    SetRulesLogSink([&](std::string_view line) { log.emplace_back(line); });
    const Rule& italian = *Rules::Default().Find("italian");
    const Texts cuts = Cuts(italian, board);
    SetRulesLogSink(nullptr);
    EXPECT_EQ(cuts, Texts{"0,0: 2,2 0,4"});
    EXPECT_EQ(log, Texts{"Value:2"});
    // Without the king criteria both pieces tie on two pieces.
    EXPECT_EQ(Cuts(WithOrders({CutOrder::MultipleCut}), board),
              (Texts{"0,0: 2,2 4,4 | 2,2 0,4", "5,1: 7,3 5,5"}));
}

TEST(CapturePriority, ALaterValueOfTenCarriesIntoTheWeightBeforeIt) {
    // (0,0) takes two pawns: 2 * 100000. (7,1) takes one king first: 100000 + 10 * 10000.
    BoardData board = MakeBoard(8, {B(0, 0), W(1, 1), W(3, 3), B(7, 1), WK(6, 2)});
    // Both sums are 200000, so neither piece is dropped.
    EXPECT_EQ(Cuts(WithOrders({CutOrder::MultipleCut, CutOrder::CaptureKinFirst}), board),
              (Texts{"0,0: 2,2 4,4", "7,1: 5,3"}));
    // Here the king taken counts 1 and not 10: 100000 + 1 * 10000 = 110000, which loses to 200000.
    EXPECT_EQ(Cuts(WithOrders({CutOrder::MultipleCut, CutOrder::MultipleLeadCut}), board),
              (Texts{"0,0: 2,2 4,4"}));
}

TEST(CapturePriority, ScoreToCutReasonValuesAndKeepsPerCriterion) {
    BoardData board =
        MakeBoard(8, {BK(0, 0), W(1, 1), W(3, 3), WK(1, 3), B(5, 1), W(6, 2), W(6, 4)});
    // With no criteria listed, both pieces tie on two captures and stay in the result, the king
    // first because its x is lower.
    const Rule rule = WithOrders({});
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(board);
    const auto all = calculator.GetAllCuts(UnitType::Black);
    ASSERT_EQ(all.size(), 2u);
    std::vector<std::vector<MoveData>> king, pawn;
    for (const auto& info : all[0]) king.push_back(info.Moves);
    for (const auto& info : all[1]) pawn.push_back(info.Moves);
    // These refer to pieces through the result list, whose order decides which is the king.
    const UnitData& kingUnit = *all[0][0].Unit;
    const UnitData& pawnUnit = *all[1][0].Unit;

    struct Case {
        CutOrder order;
        const UnitData* unit;
        const std::vector<std::vector<MoveData>>* moves;
        // The value is the best score among the sequences given, and kept is how many of them
        // reach it.
        int value;
        std::size_t kept;
    };
    // The king has two sequences: pawn then pawn, and pawn then king. Taking a king second scores
    // 9, against 10 for taking it first. The criteria about a capturing king give 0 for the pawn,
    // yet its sequence is kept, as zero is then the best score.
    const Case cases[] = {
        {CutOrder::MultipleCut, &kingUnit, &king, 2, 2},
        {CutOrder::MultipleLeadCut, &kingUnit, &king, 1, 1},
        {CutOrder::MultipleLeadCut, &pawnUnit, &pawn, 0, 1},  // the best of zero kings is zero
        {CutOrder::MultipleCutWithLead, &kingUnit, &king, 2, 2},
        {CutOrder::MultipleCutWithLead, &pawnUnit, &pawn, 0, 1},
        {CutOrder::CaptureKinFirst, &kingUnit, &king, 9, 1},
        {CutOrder::CaptureKinFirst, &pawnUnit, &pawn, 0, 1},
        {CutOrder::FreeChoice, &kingUnit, &king, 0, 2},
        {CutOrder::CaptureWithLead, &kingUnit, &king, 1, 2},
        {CutOrder::CaptureWithLead, &pawnUnit, &pawn, 0, 1},
    };
    for (const Case& c : cases) {
        // A new list for each case, so the count comes from this call alone.
        std::vector<std::vector<MoveData>> best;
        EXPECT_EQ(calculator.ScoreToCutReason(c.order, *c.unit, *c.moves, best), c.value)
            << static_cast<int>(c.order);
        EXPECT_EQ(best.size(), c.kept) << static_cast<int>(c.order);
    }
    std::vector<std::vector<MoveData>> best;
    calculator.ScoreToCutReason(CutOrder::CaptureKinFirst, kingUnit, king, best);
    // The one sequence kept is the one that takes the king, not just the first in the list.
    EXPECT_EQ(EndBoxes(best.at(0)), "2,2 0,4");
    std::vector<std::vector<MoveData>> none;
    // No sequences score 0 and leave the output empty.
    EXPECT_EQ(calculator.ScoreToCutReason(CutOrder::MultipleCut, kingUnit, {}, none), 0);
    EXPECT_TRUE(none.empty());
    // Written as try and catch because the message is checked too: it has to mention the order.
    try {
        calculator.ScoreToCutReason(static_cast<CutOrder>(42), kingUnit, king, best);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("order"), std::string::npos);
    }
}

TEST(CapturePriority, TheSameCriterionTwiceNarrowsAgainWithTheNextWeight) {
    // Twice "most kings" still ranks; a king taken counts 110000 over none.
    BoardData board = MakeBoard(8, {B(0, 0), W(1, 1), B(6, 0), WK(5, 1)});
    // One king scores 100000 under the first weight and 10000 under the second, while the pawn
    // capture from (0,0) scores 0 under both.
    EXPECT_EQ(Cuts(WithOrders({CutOrder::MultipleLeadCut, CutOrder::MultipleLeadCut}), board),
              (Texts{"6,0: 4,2"}));
}
