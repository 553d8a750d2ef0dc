// The computer's answer to a draw offer: refused from a won position, taken from a lost one,
// at every level, whoever is to move.
#include <gtest/gtest.h>

#include "match/draw_offer.h"
#include "rules/rules.h"

namespace {

BoardData Position(std::initializer_list<std::pair<VecInt, const char*>> pieces) {
    BoardData board({10, 10});
    for (const auto& [at, kind] : pieces)
        board.PlaceUnit(at, kind[0] == 'B' ? UnitType::Black : UnitType::White, kind[1] == 'K');
    return board;
}

}  // namespace

TEST(DrawOffer, TheComputerRefusesWhenWellAheadAndTakesItWhenWellBehindAtEveryLevel) {
    const Rule& rule = *Rules::Default().Find("international");
    // White, the computer, has three kings against Black's two men, and the other way round.
    const BoardData ahead =
        Position({{{1, 9}, "WK"}, {{3, 9}, "WK"}, {{5, 9}, "WK"}, {{2, 2}, "B"}, {{6, 2}, "B"}});
    const BoardData behind =
        Position({{{1, 1}, "BK"}, {{3, 1}, "BK"}, {{5, 1}, "BK"}, {{2, 6}, "W"}, {{6, 6}, "W"}});
    for (const ComputerLevel level : kComputerLevels)
        for (const UnitType toMove : {UnitType::Black, UnitType::White}) {
            SCOPED_TRACE(std::string(ComputerLevelName(level)) +
                         (toMove == UnitType::Black ? ", Black to move" : ", White to move"));
            EXPECT_FALSE(Game::ComputerAcceptsDraw(rule, ahead, toMove, UnitType::White, level));
            EXPECT_TRUE(Game::ComputerAcceptsDraw(rule, behind, toMove, UnitType::White, level));
            // The same position seen by Black's side is the other answer.
            EXPECT_TRUE(Game::ComputerAcceptsDraw(rule, ahead, toMove, UnitType::Black, level));
        }
}

TEST(DrawOffer, AnEasierComputerTakesADrawFromABetterPositionThanAHarderOne) {
    for (std::size_t i = 1; i < std::size(kComputerLevels); ++i)
        EXPECT_LT(Game::DrawAcceptanceMargin(kComputerLevels[i]),
                  Game::DrawAcceptanceMargin(kComputerLevels[i - 1]));
    EXPECT_EQ(Game::DrawAcceptanceMargin(ComputerLevel::Expert), 0);
}
