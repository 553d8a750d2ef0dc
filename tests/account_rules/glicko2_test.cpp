// Glicko-2 against the worked example of Glickman's paper ("Example of the Glicko-2 system",
// http://www.glicko.net/glicko/glicko2.pdf): a 1500 player (RD 200, volatility 0.06, tau 0.5)
// beats a 1400 (RD 30) and loses to a 1550 (RD 100) and a 1700 (RD 300).
#include <gtest/gtest.h>

#include <cmath>

#include "account_rules/glicko2.h"

namespace {

using namespace AccountRules;

TEST(Glicko2, ThePapersWorkedExampleGivesItsPublishedFigures) {
    const Glicko2Rating player{1500, 200, 0.06};
    const std::vector<Glicko2Game> games = {
        {{1400, 30, 0.06}, 1}, {{1550, 100, 0.06}, 0}, {{1700, 300, 0.06}, 0}};
    const Glicko2Rating after = UpdateGlicko2(player, games, 0.5);
    // The paper: r' = 1464.06, RD' = 151.52, sigma' = 0.05999.
    EXPECT_NEAR(after.Rating, 1464.06, 0.01);
    EXPECT_NEAR(after.Deviation, 151.52, 0.01);
    EXPECT_NEAR(after.Volatility, 0.05999, 0.00001);
}

TEST(Glicko2, APeriodWithoutGamesOnlyWidensTheDeviation) {
    const Glicko2Rating after = UpdateGlicko2({1700, 50, 0.06}, {});
    EXPECT_EQ(after.Rating, 1700);
    EXPECT_NEAR(after.Deviation, std::sqrt(50.0 * 50.0 + (0.06 * 173.7178) * (0.06 * 173.7178)),
                1e-9);
    EXPECT_EQ(after.Volatility, 0.06);
}

TEST(Glicko2, AWinRaisesALossLowersAndADrawBetweenEqualsKeepsTheRating) {
    const Glicko2Rating equal{1500, 350, 0.06};
    EXPECT_GT(UpdateGlicko2(equal, {{equal, 1}}).Rating, 1500);
    EXPECT_LT(UpdateGlicko2(equal, {{equal, 0}}).Rating, 1500);
    const Glicko2Rating drawn = UpdateGlicko2(equal, {{equal, 0.5}});
    EXPECT_NEAR(drawn.Rating, 1500, 1e-9);
    EXPECT_LT(drawn.Deviation, 350);  // a game played makes the rating surer
}

}  // namespace
