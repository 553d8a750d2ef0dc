// Whatever position it meets, the computer plays one of the legal moves, or nothing when
// there is none. Positions come from games of mixed random and computer moves in every
// variant of the rules asset.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "match/ai_move_chooser.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "rules/start_position.h"

namespace AITests {
namespace {

using Game::AIChoice;
using Game::AIMoveChooser;

class LegalMovesInEveryVariant : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { Platform::SetLogToStderr(false); }
    void TearDown() override { Platform::SetLogToStderr(true); }
};

TEST_P(LegalMovesInEveryVariant, TheChosenMoveIsAlwaysOneOfGetMoves) {
    const Rule& rule = RuleById(GetParam());
    CornerMoveCalculator calculator(rule);
    AIMoveChooser chooser(calculator);
    std::mt19937 play(2024);
    int decisions = 0, captures = 0, endings = 0;
    std::vector<int> choices(9, 0);

    for (int game = 0; game < 12; ++game) {
        Platform::SeedRandom(100 + game);
        BoardData board = StartBoard(rule);
        UnitType side = UnitType::Black;
        for (int ply = 0; ply < 150; ++ply) {
            const std::vector<std::string> legal = LegalTexts(board, calculator, side);
            const std::string before = Position(board);
            int applied = 0;
            const Game::AIDecision decision =
                chooser.Decide(board, side, [&](const MoveInfoData&) { ++applied; });
            SCOPED_TRACE("game " + std::to_string(game) + " ply " + std::to_string(ply) + " " +
                         before);
            ASSERT_EQ(Position(board), before) << "the decision changed the position";
            if (legal.empty()) {
                EXPECT_EQ(decision.Choice, AIChoice::None);
                EXPECT_EQ(applied, 0);
                ++endings;
                break;
            }
            ASSERT_NE(decision.Choice, AIChoice::None);
            EXPECT_EQ(applied, 1);
            const std::string chosen = FullText(decision.Move);
            ASSERT_NE(std::find(legal.begin(), legal.end(), chosen), legal.end())
                << "played " << chosen << ", which is not a legal move";
            ++decisions;
            ++choices[static_cast<int>(decision.Choice)];
            if (decision.Move.Moves.front().IsCut()) ++captures;

            // Go on with the computer's move or, every other turn on average, a random one,
            // so the games reach positions the computer would not steer into.
            if (play() % 2 == 0) {
                board = Play(board, decision.Move);
            } else {
                calculator.SetBoard(board);
                std::vector<MoveInfoData> all;
                for (auto& alternatives : calculator.GetMoves(side))
                    for (auto& move : alternatives) all.push_back(move);
                board = Play(board, all[play() % all.size()]);
            }
            side = UnitTypeExtensions::Other(side);
        }
    }
    // The games went through the whole decision, not only its first rules.
    EXPECT_GT(decisions, 500);
    EXPECT_GT(captures, 0);
    EXPECT_GT(choices[static_cast<int>(AIChoice::MostFollowUpCuts)], 0);
    RecordProperty("decisions", decisions);
    RecordProperty("endings", endings);
}

INSTANTIATE_TEST_SUITE_P(ComputerPlayer, LegalMovesInEveryVariant,
                         ::testing::Values("american", "international", "canadian", "brazilian",
                                           "portuguese", "italian", "english", "czech"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// The list above must name every variant of the asset.
TEST(ComputerPlayerVariants, TheLegalMoveCheckCoversEveryVariantOfTheAsset) {
    const std::vector<std::string> covered = {"american",  "international", "canadian",
                                              "brazilian", "portuguese",    "italian",
                                              "english",   "czech"};
    for (const Rule& rule : Rules::Default())
        EXPECT_NE(std::find(covered.begin(), covered.end(), rule.Id()), covered.end()) << rule.Id();
}

}  // namespace
}  // namespace AITests
