#pragma once
// The learned evaluation's trainer: quiet positions from the engine's own games, labelled by
// how the game ended, and a logistic regression of the result on the evaluation's terms
// (gradient descent on the log-loss of sigmoid(score / K)). The library behind
// draughts-train.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "search/learned_evaluation.h"

namespace Training {

struct Sample {
    Search::Position position;
    float result = 0.5f;  // for Black: 1 a win, 0.5 a draw, 0 a loss
    // A deeper search's score for Black (hundredths of a man), where one was asked for: a
    // label that tells a lost position from a slip later in the game.
    bool scored = false;
    int score = 0;
};

struct GenerateOptions {
    std::vector<Search::Position> openings;  // game i starts from a random one
    int games = 100;
    std::uint64_t nodes = 2000;  // per move
    int noise = 20;              // the engine's imprecision, so that games differ
    // The evaluation the games are played with (null weights: the board size's file).
    Search::EvaluationChoice evaluation = Search::EvaluationChoice::HandSet;
    std::shared_ptr<const Search::LearnedWeights> weights;
    std::uint64_t labelNodes = 0;  // 0: no search score; else a search of this many nodes
    int perGame = 8;             // quiet positions kept from each game, at most
    int threads = 1;
    std::uint64_t seed = 1;
    double seconds = 0;  // 0: no limit; else no game starts after this long
};

// Game i depends only on the seed and i, so the samples do not depend on the threads.
// Quiet: the side to move has no capture, and a man has moved or a piece was taken in the
// last 10 plies. Games end by a side without moves, a third
// repetition, 60 plies of kings alone or 300 plies (both draws).
std::vector<Sample> Generate(const Search::Variant& variant, const GenerateOptions& options,
                             int* gamesPlayed = nullptr);

// A FEN and the result a line ("B:W..:B.. 0.5"), then the search score where there is one.
void WriteSamples(const Search::Variant& variant, const std::vector<Sample>& samples,
                  const std::filesystem::path& path);
// Throws std::runtime_error naming the file and line it cannot read.
std::vector<Sample> ReadSamples(const Search::Variant& variant, const std::filesystem::path& path);

struct FitOptions {
    int epochs = 20;
    int batch = 4096;
    double rate = 0.5;        // Adam's step for the terms in hundredths of a man
    double handRate = 0.005;  // and for the hand-set score's weight
    double decay = 1e-4;      // pulls each region weight toward 0 every step
    double k = 0;             // 0: fitted to the hand-set evaluation first
    // The search score's share of the label the fit aims at (its sigmoid beside the result);
    // the losses reported are the game results' all the same, so blends compare.
    double blend = 0;
};

struct FitReport {
    double k = 0;
    double trainBefore = 0, trainAfter = 0;            // log-loss, hand-set weights vs fitted
    double validationBefore = 0, validationAfter = 0;  // on every 20th sample, held out
    int epochsRun = 0;
    std::size_t trained = 0, held = 0;
};

// Starts from the hand-set evaluation (its weight 1, the rest 0) and keeps the weights of the
// epoch with the lowest held-out loss.
Search::LearnedWeights Fit(const Search::Variant& variant, const std::vector<Sample>& samples,
                           const FitOptions& options, FitReport& report);

// The fitted model's score (hundredths of a man, for Black) and log-loss, as the engine
// computes them from the quantised weights.
double ModelScore(const Search::Variant& variant, const Search::LearnedWeights& weights,
                  const Search::Position& position);
double LogLoss(const Search::Variant& variant, const Search::LearnedWeights& weights,
               const std::vector<Sample>& samples, double k);

}  // namespace Training
