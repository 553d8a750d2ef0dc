#pragma once
// The statistics of an engine match: game results counted by pair (the two games of one
// opening, colours swapped) and by game, the Elo they suggest with its error bars, and the
// generalised sequential probability ratio test that decides when a match has said enough.
//
// Scores are for engine A. Elo is the logistic kind: a score s means
// Elo = -400 log10(1/s - 1). The test compares the hypotheses "A is elo0 stronger" and
// "A is elo1 stronger" with the log-likelihood ratio of the results, each hypothesis's
// likelihood taken at the most likely distribution of outcomes whose mean is its score (the
// GSPRT of M. Van den Bergh, as chess-engine testing frameworks use it).
#include <array>
#include <cstdint>
#include <string>

namespace EngineMatch {

double ScoreOfElo(double elo);
double EloOfScore(double score);

// Results counted by outcome. Pairs: index k holds the pairs that scored k half-points
// (0: both lost, 4: both won). Games: losses, draws, wins.
struct Tally {
    std::array<std::uint64_t, 5> pairs{};
    std::uint64_t losses = 0, draws = 0, wins = 0;

    std::uint64_t Games() const { return losses + draws + wins; }
    std::uint64_t Pairs() const;
    // One pair of games: each game's points for A (0, 0.5 or 1).
    void AddPair(double first, double second);
};

// An Elo figure and its 95% interval.
struct EloEstimate {
    double elo = 0, low = 0, high = 0;
    double score = 0.5;
};

enum class Model { Pentanomial, Trinomial };

// From the pair counts (pentanomial: the pairs' correlation, an opening that favours one
// side, is taken out of the error) or from the game counts alone (trinomial).
EloEstimate Estimate(const Tally& tally, Model model);

// The log-likelihood ratio of H1 (elo1) against H0 (elo0). Outcomes never seen get a small
// weight, so a short match whose every game went one way still gives a finite ratio.
double LogLikelihoodRatio(const Tally& tally, Model model, double elo0, double elo1);

// Wald's bounds: H0 is accepted at or below Lower(), H1 at or above Upper().
struct SprtBounds {
    double alpha = 0.05, beta = 0.05;
    double Lower() const;
    double Upper() const;
};

enum class Verdict { Continue, AcceptH0, AcceptH1 };
Verdict Decide(double llr, const SprtBounds& bounds);
std::string VerdictText(Verdict verdict);

}  // namespace EngineMatch
