#pragma once
// The Glicko-2 rating system (Mark E. Glickman, "Example of the Glicko-2 system",
// http://www.glicko.net/glicko/glicko2.pdf): a rating, its deviation (how sure the rating
// is) and a volatility, updated from the results of one rating period. The wallet rates each
// refereed online match as a period of its own, per variant.
#include <vector>

namespace AccountRules {

struct Glicko2Rating {
    double Rating = 1500;     // on the familiar Glicko scale
    double Deviation = 350;   // RD: a new player's is large
    double Volatility = 0.06;
};

struct Glicko2Game {
    Glicko2Rating Opponent;  // as it stood before the period
    double Score = 0;        // 1 a win, 0.5 a draw, 0 a loss
};

// The system constant tau: how much the volatility may change (0.3 to 1.2; the paper's
// example uses 0.5).
inline constexpr double GLICKO2_TAU = 0.5;

// The player's rating after a period with these games; with none, only the deviation grows.
Glicko2Rating UpdateGlicko2(const Glicko2Rating& player, const std::vector<Glicko2Game>& games,
                            double tau = GLICKO2_TAU);

}  // namespace AccountRules
