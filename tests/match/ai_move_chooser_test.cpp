// The computer player's decision rules, each shown on a small position where it decides.
// American rules unless a case says otherwise: 8x8, Black (at the bottom) moves up, pawns
// capture forward only, short kings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "match/ai_move_chooser.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "shell/extension_functions.h"

namespace AITests {
namespace {

using Game::AIChoice;
using Game::AIDecision;
using Game::AIMoveChooser;

struct Outcome {
    AIDecision decision;
    std::string move;
    std::vector<std::string> logs;
    std::vector<std::string> applied;  // what the apply callback was given, in order
};

Outcome Decide(const Rule& rule, BoardData& board, UnitType side, unsigned seed) {
    Platform::SeedRandom(seed);
    CornerMoveCalculator calculator(rule);
    AIMoveChooser chooser(calculator);
    Outcome outcome;
    Platform::LogCapture capture;
    outcome.decision = chooser.Decide(board, side, [&](const MoveInfoData& move) {
        outcome.applied.push_back(Text(move));
        Platform::Log("applied");
    });
    outcome.move = Text(outcome.decision.Move);
    outcome.logs = capture.Lines();
    return outcome;
}

struct DecisionCase {
    const char* name;
    const char* rule;
    std::vector<Piece> pieces;
    UnitType side;
    AIChoice choice;
    std::vector<std::string> allowed;  // the moves this rule may pick
    std::vector<std::string> logs;     // "applied" marks when the move is played
};
void PrintTo(const DecisionCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<DecisionCase>& DecisionCases() {
    static const std::vector<DecisionCase> cases = {
        {"a capture is taken even when it walks into a recapture",
         "american",
         {{{2, 2}, "B"}, {{4, 2}, "B"}, {{3, 3}, "W"}, {{5, 5}, "W"}, {{6, 6}, "W"}},
         UnitType::Black,
         AIChoice::Capture,
         {"2,2x4,4"},
         {"applied"}},
        {"the capture taken is the generator's first after the majority rule",
         "international",
         {{{1, 1}, "B"}, {{2, 2}, "W"}, {{4, 4}, "W"}, {{7, 1}, "B"}, {{6, 2}, "W"}},
         UnitType::Black,
         AIChoice::Capture,
         {"1,1x3,3x5,5"},
         {"applied"}},
        {"a threatened capture is blocked by the first piece that can reach the landing square, "
         "by its first alternative, even into another capture",
         "american",
         {{{2, 4}, "B"}, {{2, 2}, "B"}, {{3, 5}, "W"}, {{4, 6}, "W"}, {{4, 4}, "W"}},
         UnitType::Black,
         AIChoice::Block,
         {"2,2-3,3"},
         {"Get Simple Move For Target Box", "Simple Move For Target Box", "applied"}},
        {"a blocker whose first alternative is the landing square steps onto it",
         "american",
         {{{2, 4}, "B"}, {{0, 2}, "B"}, {{3, 5}, "W"}, {{4, 6}, "W"}},
         UnitType::Black,
         AIChoice::Block,
         {"0,2-1,3"},
         {"Get Simple Move For Target Box", "Simple Move For Target Box", "applied"}},
        {"a threatened piece that nobody can cover escapes by its first quiet move",
         "american",
         {{{2, 4}, "B"}, {{6, 0}, "B"}, {{3, 5}, "W"}, {{4, 6}, "W"}},
         UnitType::Black,
         AIChoice::Escape,
         {"2,4-1,5"},
         {"Get Simple Move For Target Box", "applied"}},
        {"a threatened piece that can neither be covered nor escape leaves it to the look-ahead",
         "american",
         {{{2, 4}, "B"}, {{7, 1}, "B"}, {{1, 5}, "W"}, {{3, 5}, "W"}, {{0, 6}, "W"}, {{4, 6}, "W"}},
         UnitType::Black,
         AIChoice::ShortestOpponentCut,
         {"7,1-6,2"},
         {"Get Simple Move For Target Box", "applied"}},
        {"of more than three safe pieces the one leaving the most captures is played",
         "american",
         {{{0, 0}, "B"}, {{1, 3}, "B"}, {{3, 3}, "B"}, {{5, 3}, "B"}, {{7, 1}, "B"}, {{3, 5}, "W"}},
         UnitType::Black,
         AIChoice::MostFollowUpCuts,
         {"3,3-4,4"},
         {"Non cuts Above 3", "applied"}},
        {"among safe pieces with equal captures the most advanced Black pawn is played",
         "american",
         {{{0, 0}, "B"}, {{2, 0}, "B"}, {{4, 2}, "B"}, {{7, 1}, "B"}, {{5, 5}, "BK"}},
         UnitType::Black,
         AIChoice::MostFollowUpCuts,
         {"4,2-5,3"},
         {"Non cuts Above 3", "applied"}},
        {"White's advancement counts down from the top row",
         "american",
         {{{1, 7}, "W"}, {{3, 7}, "W"}, {{4, 4}, "W"}, {{7, 7}, "W"}, {{2, 2}, "WK"}},
         UnitType::White,
         AIChoice::MostFollowUpCuts,
         {"4,4-5,3"},
         {"Non cuts Above 3", "applied"}},
        {"a king comes after pawns on their first row",
         "american",
         {{{0, 0}, "B"}, {{2, 0}, "B"}, {{4, 0}, "B"}, {{6, 0}, "B"}, {{3, 5}, "BK"}},
         UnitType::Black,
         AIChoice::MostFollowUpCuts,
         {"0,0-1,1", "2,0-3,1", "4,0-5,1", "6,0-7,1"},
         {"Non cuts Above 3", "applied"}},
        {"with only unsafe moves the one giving the shortest capture is played",
         "american",
         {{{0, 2}, "B"},
          {{4, 4}, "B"},
          {{5, 5}, "B"},
          {{2, 4}, "W"},
          {{2, 6}, "W"},
          {{3, 5}, "W"},
          {{5, 3}, "W"},
          {{7, 7}, "W"}},
         UnitType::Black,
         AIChoice::ShortestOpponentCut,
         {"0,2-1,3"},
         {"applied"}},
        {"an offered piece that allows no recapture is no exchange: the best safe move is played",
         "american",
         {{{2, 2}, "B"}, {{6, 0}, "B"}, {{0, 4}, "B"}, {{4, 4}, "W"}},
         UnitType::Black,
         AIChoice::SafeOverExchange,
         {"0,4-1,5"},
         {"Non cuts And Cuts Grater than 0", "Cut With Cuts:0", "Non Cut With Cut Selected",
          "applied"}},
    };
    return cases;
}

class DecisionRules : public ::testing::TestWithParam<DecisionCase> {
protected:
    void SetUp() override { Platform::SetLogToStderr(false); }
    void TearDown() override { Platform::SetLogToStderr(true); }
};

TEST_P(DecisionRules, PicksTheMoveOfItsRuleWithItsLogLines) {
    const DecisionCase& c = GetParam();
    const Rule& rule = RuleById(c.rule);
    // The same answer whatever order the pieces were shuffled into.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        BoardData board = MakeBoard(rule.BoardSize(), c.pieces);
        const std::string before = Position(board);
        const Outcome outcome = Decide(rule, board, c.side, seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(outcome.decision.Choice, c.choice);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), outcome.move), c.allowed.end())
            << "played " << outcome.move;
        EXPECT_EQ(outcome.logs, c.logs);
        EXPECT_EQ(outcome.applied, std::vector<std::string>{outcome.move});
        EXPECT_EQ(Position(board), before) << "the look-ahead left its steps on the board";
    }
}

INSTANTIATE_TEST_SUITE_P(ComputerPlayer, DecisionRules, ::testing::ValuesIn(DecisionCases()),
                         [](const ::testing::TestParamInfo<DecisionCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

class ComputerPlayerDecision : public ::testing::Test {
protected:
    void SetUp() override { Platform::SetLogToStderr(false); }
    void TearDown() override { Platform::SetLogToStderr(true); }
    const Rule& american = RuleById("american");
};

// Two safe pieces and no unsafe one: the sorting is ignored and the shuffle decides.
TEST_F(ComputerPlayerDecision, WithTwoSafePiecesPlaysTheFirstOfTheShuffledOrder) {
    std::vector<std::string> seen;
    for (unsigned seed = 0; seed < 40; ++seed) {
        // Replay the shuffle of the two pieces (in the generator's order) with this seed.
        Platform::SeedRandom(seed);
        std::vector<std::string> order = {"0,0-1,1", "7,1-6,2"};
        ExtensionFunctions::Randomize(order);

        BoardData board = MakeBoard(8, {{{0, 0}, "B"}, {{7, 1}, "B"}});
        const Outcome outcome = Decide(american, board, UnitType::Black, seed);
        EXPECT_EQ(outcome.decision.Choice, AIChoice::FirstCandidate);
        EXPECT_EQ(outcome.move, order.front()) << "seed " << seed;
        EXPECT_TRUE(outcome.logs == std::vector<std::string>{"applied"});
        seen.push_back(outcome.move);
    }
    // The less advanced pawn is played too: the sorting does not decide here.
    EXPECT_NE(std::count(seen.begin(), seen.end(), "7,1-6,2"), 0);
    EXPECT_NE(std::count(seen.begin(), seen.end(), "0,0-1,1"), 0);
}

// Two safe pieces and one that offers a piece for a recapture: a coin toss decides.
TEST_F(ComputerPlayerDecision, OffersAnExchangeOnAboutHalfOfTheCoinTosses) {
    const std::vector<Piece> pieces = {
        {{0, 0}, "B"}, {{1, 1}, "B"}, {{2, 2}, "B"}, {{6, 0}, "B"}, {{4, 4}, "W"}};
    int exchanges = 0;
    const int tries = 200;
    for (unsigned seed = 0; seed < tries; ++seed) {
        // Replay the draws: the shuffle of the three movable pieces, then the coin.
        Platform::SeedRandom(seed);
        std::vector<int> groups = {0, 1, 2};
        ExtensionFunctions::Randomize(groups);
        const bool heads = Platform::RandomValue() > 0.5f;

        BoardData board = MakeBoard(8, pieces);
        const Outcome outcome = Decide(american, board, UnitType::Black, seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (heads) {
            ++exchanges;
            EXPECT_EQ(outcome.decision.Choice, AIChoice::Exchange);
            EXPECT_EQ(outcome.move, "2,2-3,3");
            EXPECT_EQ(outcome.logs, (std::vector<std::string>{"Non cuts And Cuts Grater than 0",
                                                              "Cut With Cuts:1", "applied",
                                                              "Cut With Cut Selected"}));
        } else {
            EXPECT_EQ(outcome.decision.Choice, AIChoice::SafeOverExchange);
            EXPECT_EQ(outcome.move, "1,1-0,2");  // the more advanced of the two safe pieces
            EXPECT_EQ(outcome.logs, (std::vector<std::string>{
                                        "Non cuts And Cuts Grater than 0", "Cut With Cuts:1",
                                        "Non Cut With Cut Selected", "applied"}));
        }
    }
    EXPECT_GT(exchanges, tries * 35 / 100);
    EXPECT_LT(exchanges, tries * 65 / 100);
}

TEST_F(ComputerPlayerDecision, OffersTheExchangeWithTheFewestRecapturesFirst) {
    // Two offers, each a single capture answered by a recapture: (2,2)-(3,3) lets (1,1) take
    // back once; (5,1)-(6,2) lets (6,0) and (4,0) both take back. Three safe pieces as well.
    const std::vector<Piece> pieces = {{{0, 0}, "B"}, {{1, 1}, "B"}, {{2, 2}, "B"}, {{4, 4}, "W"},
                                       {{5, 1}, "B"}, {{4, 0}, "B"}, {{6, 0}, "B"}, {{7, 3}, "W"}};
    bool sawExchange = false;
    for (unsigned seed = 0; seed < 30; ++seed) {
        BoardData board = MakeBoard(8, pieces);
        const Outcome outcome = Decide(american, board, UnitType::Black, seed);
        if (outcome.decision.Choice != AIChoice::Exchange) continue;
        sawExchange = true;
        EXPECT_EQ(outcome.move, "2,2-3,3") << "seed " << seed;
        EXPECT_NE(std::find(outcome.logs.begin(), outcome.logs.end(), "Cut With Cuts:2"),
                  outcome.logs.end());
    }
    EXPECT_TRUE(sawExchange);
}

TEST_F(ComputerPlayerDecision, PlaysNothingWhenTheSideCannotMove) {
    const std::vector<std::vector<Piece>> positions = {
        {{{0, 0}, "B"}, {{1, 1}, "W"}, {{2, 2}, "W"}},  // hemmed in
        {{{5, 5}, "W"}},                                // no Black piece left
    };
    for (const auto& pieces : positions) {
        BoardData board = MakeBoard(8, pieces);
        const Outcome outcome = Decide(american, board, UnitType::Black, 3);
        EXPECT_EQ(outcome.decision.Choice, AIChoice::None);
        EXPECT_EQ(outcome.move, "none");
        EXPECT_TRUE(outcome.applied.empty());
    }
}

}  // namespace
}  // namespace AITests
