// The self-play runner behind draughts-selfplay.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "platform/services/log.h"
#include "self_play.h"

namespace LevelTests {
namespace {

class SelfPlayTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetLogToStderr(false); }
    void TearDown() override { Platform::SetLogToStderr(true); }
};

TEST_F(SelfPlayTest, TheComputerAlternatesColoursAndEveryGameIsCountedOnce) {
    SelfPlay::Options options;
    options.ruleId = "american";
    options.games = 3;
    options.seed = 5;
    std::ostringstream out;
    const SelfPlay::Summary summary = SelfPlay::Run(options, out);
    ASSERT_EQ(summary.games.size(), 3u);
    EXPECT_EQ(summary.wins + summary.losses + summary.draws + summary.unfinished, 3);
    std::istringstream lines(out.str());
    std::string line;
    for (int i = 0; i < 3; ++i) {
        const SelfPlay::GameRecord& game = summary.games[i];
        EXPECT_EQ(game.number, i + 1);
        EXPECT_EQ(game.computerSide, i % 2 == 0 ? ::UnitType::Black : ::UnitType::White);
        EXPECT_GT(game.moves, 0);
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, SelfPlay::FormatGame(game, SelfPlay::Opponent::Random));
    }
    EXPECT_EQ(SelfPlay::FormatSummary(summary),
              "wins " + std::to_string(summary.wins) + " losses " + std::to_string(summary.losses) +
                  " draws " + std::to_string(summary.draws) + " unfinished " +
                  std::to_string(summary.unfinished));
}

TEST_F(SelfPlayTest, AGameThatOutlastsTheMoveLimitIsStoppedAsUnfinished) {
    SelfPlay::Options options;
    options.ruleId = "international";
    options.games = 2;
    options.seed = 1;
    options.opponent = SelfPlay::Opponent::Computer;
    options.moveLimit = 6;  // no game of draughts ends this soon
    std::ostringstream out;
    const SelfPlay::Summary summary = SelfPlay::Run(options, out);
    EXPECT_EQ(summary.unfinished, 2);
    for (const auto& game : summary.games) {
        EXPECT_EQ(game.outcome, SelfPlay::GameRecord::Outcome::Unfinished);
        EXPECT_EQ(game.moves, 6);
    }
    EXPECT_NE(out.str().find("game 2: unfinished, move limit reached after 6 moves"),
              std::string::npos);
}

TEST_F(SelfPlayTest, TheSameSeedPlaysTheSameGames) {
    SelfPlay::Options options;
    options.ruleId = "brazilian";
    options.games = 2;
    options.seed = 99;
    std::ostringstream first, second;
    SelfPlay::Run(options, first);
    SelfPlay::Run(options, second);
    EXPECT_EQ(first.str(), second.str());
}

// Two levels without noise replay one game per colour; random first moves make them differ.
// While the opening lasts no search runs, and after it both levels search again.
TEST_F(SelfPlayTest, TheOpeningMovesAreRandomAndTheLevelsPlayAfterThem) {
    SelfPlay::Options options;
    options.ruleId = "international";
    options.games = 2;
    options.seed = 3;
    options.player = ComputerLevel::Hard;
    options.opponent = SelfPlay::Opponent::Computer;
    options.opponentLevel = ComputerLevel::Hard;
    options.moveLimit = 8;
    std::ostringstream out;
    options.openingMoves = 8;
    const SelfPlay::Summary allRandom = SelfPlay::Run(options, out);
    EXPECT_EQ(allRandom.playerSecondsPerMove, 0);
    EXPECT_EQ(allRandom.opponentSecondsPerMove, 0);
    options.openingMoves = 4;
    const SelfPlay::Summary thenSearched = SelfPlay::Run(options, out);
    EXPECT_GT(thenSearched.playerSecondsPerMove, 0);
    EXPECT_GT(thenSearched.opponentSecondsPerMove, 0);
    for (const auto& game : thenSearched.games) EXPECT_EQ(game.moves, 8);
}

TEST_F(SelfPlayTest, AnUnknownRuleOrNoGamesIsRefused) {
    SelfPlay::Options options;
    options.ruleId = "russian-draughts";
    options.games = 1;
    std::ostringstream out;
    EXPECT_THROW(SelfPlay::Run(options, out), std::invalid_argument);
    options.ruleId = "czech";
    options.games = 0;
    EXPECT_THROW(SelfPlay::Run(options, out), std::invalid_argument);
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace LevelTests
