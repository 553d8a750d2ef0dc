#include "account_rules/glicko2.h"

#include <cmath>
#include <numbers>

namespace AccountRules {

namespace {

// Step 2 of the paper: the Glicko-2 scale.
constexpr double SCALE = 173.7178;
constexpr double CONVERGENCE = 0.000001;  // epsilon of step 5

double G(double phi) {
    return 1 / std::sqrt(1 + 3 * phi * phi / (std::numbers::pi * std::numbers::pi));
}

double Expected(double mu, double muj, double phij) {
    return 1 / (1 + std::exp(-G(phij) * (mu - muj)));
}

}  // namespace

Glicko2Rating UpdateGlicko2(const Glicko2Rating& player, const std::vector<Glicko2Game>& games,
                            double tau) {
    const double mu = (player.Rating - 1500) / SCALE;
    const double phi = player.Deviation / SCALE;
    const double sigma = player.Volatility;
    if (games.empty()) {
        // Step 6 alone: the rating stands, the deviation grows with the volatility.
        return {player.Rating, std::sqrt(phi * phi + sigma * sigma) * SCALE, sigma};
    }

    // Steps 3 and 4: the estimated variance v and the improvement delta.
    double inverseV = 0, sum = 0;
    for (const Glicko2Game& game : games) {
        const double muj = (game.Opponent.Rating - 1500) / SCALE;
        const double phij = game.Opponent.Deviation / SCALE;
        const double e = Expected(mu, muj, phij);
        inverseV += G(phij) * G(phij) * e * (1 - e);
        sum += G(phij) * (game.Score - e);
    }
    const double v = 1 / inverseV;
    const double delta = v * sum;

    // Step 5: the new volatility, by the Illinois algorithm.
    const double a = std::log(sigma * sigma);
    auto f = [&](double x) {
        const double ex = std::exp(x);
        const double d = phi * phi + v + ex;
        return ex * (delta * delta - phi * phi - v - ex) / (2 * d * d) - (x - a) / (tau * tau);
    };
    double lower = a, upper = 0;
    if (delta * delta > phi * phi + v) {
        upper = std::log(delta * delta - phi * phi - v);
    } else {
        int k = 1;
        while (f(a - k * tau) < 0) ++k;
        upper = a - k * tau;
    }
    double fLower = f(lower), fUpper = f(upper);
    while (std::abs(upper - lower) > CONVERGENCE) {
        const double c = lower + (lower - upper) * fLower / (fUpper - fLower);
        const double fc = f(c);
        if (fc * fUpper <= 0) {
            lower = upper;
            fLower = fUpper;
        } else {
            fLower /= 2;
        }
        upper = c;
        fUpper = fc;
    }
    const double newSigma = std::exp(lower / 2);

    // Steps 6 to 8: the new deviation and rating, back on the Glicko scale.
    const double phiStar = std::sqrt(phi * phi + newSigma * newSigma);
    const double newPhi = 1 / std::sqrt(1 / (phiStar * phiStar) + 1 / v);
    const double newMu = mu + newPhi * newPhi * sum;
    return {newMu * SCALE + 1500, newPhi * SCALE, newSigma};
}

}  // namespace AccountRules
