// The match statistics against figures worked out independently (a separate constrained
// maximisation of the likelihood by coordinate ascent, not the secular equation used here).
#include <gtest/gtest.h>

#include <cmath>

#include "sprt.h"

namespace {

using EngineMatch::Model;
using EngineMatch::Tally;

Tally Games(std::uint64_t losses, std::uint64_t draws, std::uint64_t wins) {
    Tally t;
    t.losses = losses;
    t.draws = draws;
    t.wins = wins;
    return t;
}

Tally Pairs(std::array<std::uint64_t, 5> pairs) {
    Tally t;
    t.pairs = pairs;
    return t;
}

TEST(Sprt, EloAndScoreConvertBothWays) {
    EXPECT_NEAR(EngineMatch::EloOfScore(0.75), 190.8485, 1e-4);
    EXPECT_NEAR(EngineMatch::EloOfScore(0.5), 0, 1e-12);
    for (double elo : {-300.0, -5.0, 0.0, 35.0, 400.0}) {
        EXPECT_NEAR(EngineMatch::EloOfScore(EngineMatch::ScoreOfElo(elo)), elo, 1e-9);
    }
}

TEST(Sprt, WaldBoundsFollowAlphaAndBeta) {
    const EngineMatch::SprtBounds even;
    EXPECT_NEAR(even.Lower(), -2.944439, 1e-6);
    EXPECT_NEAR(even.Upper(), 2.944439, 1e-6);
    const EngineMatch::SprtBounds skewed{0.05, 0.1};
    EXPECT_NEAR(skewed.Lower(), std::log(0.1 / 0.95), 1e-12);
    EXPECT_NEAR(skewed.Upper(), std::log(0.9 / 0.05), 1e-12);
    EXPECT_EQ(EngineMatch::Decide(2.95, even), EngineMatch::Verdict::AcceptH1);
    EXPECT_EQ(EngineMatch::Decide(-2.95, even), EngineMatch::Verdict::AcceptH0);
    EXPECT_EQ(EngineMatch::Decide(2.9, even), EngineMatch::Verdict::Continue);
}

TEST(Sprt, LogLikelihoodRatioMatchesIndependentFigures) {
    struct Case {
        Tally tally;
        Model model;
        double elo0, elo1, llr;
    };
    const Case cases[] = {
        {Games(100, 300, 120), Model::Trinomial, 0, 10, 0.8524990791},
        {Games(100, 300, 120), Model::Trinomial, 0, 5, 0.5534315497},
        {Games(30, 10, 5), Model::Trinomial, -5, 5, -0.9251317512},
        {Pairs({20, 80, 200, 110, 30}), Model::Pentanomial, 0, 10, 2.4263623439},
        // Outcomes never seen: the regularised counts.
        {Pairs({0, 3, 10, 6, 0}), Model::Pentanomial, 0, 5, 0.1663018156},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(EngineMatch::LogLikelihoodRatio(c.tally, c.model, c.elo0, c.elo1), c.llr, 1e-7)
            << c.elo0 << "," << c.elo1;
        // Swapping the hypotheses turns the ratio over.
        EXPECT_NEAR(EngineMatch::LogLikelihoodRatio(c.tally, c.model, c.elo1, c.elo0), -c.llr, 1e-7);
    }
    EXPECT_EQ(EngineMatch::LogLikelihoodRatio(Tally{}, Model::Pentanomial, 0, 5), 0);
}

TEST(Sprt, EloEstimateHasTheNormalIntervalOfTheMeanScore) {
    const EngineMatch::EloEstimate e = EngineMatch::Estimate(Pairs({20, 80, 200, 110, 30}), Model::Pentanomial);
    EXPECT_NEAR(e.score, 232.5 / 440, 1e-12);
    EXPECT_NEAR(e.elo, 19.7619, 1e-4);
    EXPECT_NEAR(e.low, 4.5709, 1e-4);
    EXPECT_NEAR(e.high, 35.0289, 1e-4);
    // The same games counted one by one: pairs that split 1-1 hide their variance from the
    // game counts, so the trinomial interval is wider here.
    Tally games;
    for (int i = 0; i < 50; ++i) games.AddPair(1, 0);
    for (int i = 0; i < 50; ++i) games.AddPair(0.5, 0.5);
    for (int i = 0; i < 10; ++i) games.AddPair(1, 0.5);
    const EngineMatch::EloEstimate pairs = EngineMatch::Estimate(games, Model::Pentanomial);
    const EngineMatch::EloEstimate single = EngineMatch::Estimate(games, Model::Trinomial);
    EXPECT_NEAR(pairs.elo, single.elo, 1e-9);
    EXPECT_LT(pairs.high - pairs.low, single.high - single.low);
}

TEST(Sprt, APairIsCountedByItsTotalAndEachGameByItsResult) {
    Tally t;
    t.AddPair(1, 0);      // 2 half-points
    t.AddPair(0.5, 1);    // 3
    t.AddPair(0, 0);      // 0
    t.AddPair(1, 1);      // 4
    t.AddPair(0.5, 0.5);  // 2
    EXPECT_EQ(t.pairs, (std::array<std::uint64_t, 5>{1, 0, 2, 1, 1}));
    EXPECT_EQ(t.wins, 4u);
    EXPECT_EQ(t.draws, 3u);
    EXPECT_EQ(t.losses, 3u);
    EXPECT_EQ(t.Pairs(), 5u);
    EXPECT_EQ(t.Games(), 10u);
}

}  // namespace
