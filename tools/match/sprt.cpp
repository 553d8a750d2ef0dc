#include "sprt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace EngineMatch {

namespace {

// One outcome of a trial: its score for A and how often it was seen.
struct Outcome {
    double score;
    double frequency;
};

std::vector<Outcome> Outcomes(const Tally& tally, Model model) {
    if (model == Model::Pentanomial) {
        std::vector<Outcome> outcomes;
        for (std::size_t k = 0; k < tally.pairs.size(); ++k) {
            outcomes.push_back({static_cast<double>(k) / 4, static_cast<double>(tally.pairs[k])});
        }
        return outcomes;
    }
    return {{0, static_cast<double>(tally.losses)},
            {0.5, static_cast<double>(tally.draws)},
            {1, static_cast<double>(tally.wins)}};
}

double Trials(const std::vector<Outcome>& outcomes) {
    double n = 0;
    for (const Outcome& o : outcomes) n += o.frequency;
    return n;
}

// The frequencies as probabilities, an outcome never seen given a small weight.
std::vector<Outcome> Regularised(std::vector<Outcome> outcomes) {
    for (Outcome& o : outcomes) o.frequency = std::max(o.frequency, 1e-3);
    const double n = Trials(outcomes);
    for (Outcome& o : outcomes) o.frequency /= n;
    return outcomes;
}

// The distribution on the same outcomes closest to the observed one (largest likelihood of
// the observations) whose mean score is `mean`: p_i / (1 + x (a_i - mean)), x the root of
// sum p_i (a_i - mean) / (1 + x (a_i - mean)) = 0, which falls as x grows.
std::vector<double> ClosestWithMean(const std::vector<Outcome>& p, double mean) {
    double lowest = 1, highest = 0;
    for (const Outcome& o : p) {
        lowest = std::min(lowest, o.score);
        highest = std::max(highest, o.score);
    }
    // Every 1 + x (a_i - mean) must stay positive.
    double lo = highest > mean ? -1 / (highest - mean) : -1e9;
    double hi = lowest < mean ? 1 / (mean - lowest) : 1e9;
    auto f = [&](double x) {
        double sum = 0;
        for (const Outcome& o : p) sum += o.frequency * (o.score - mean) / (1 + x * (o.score - mean));
        return sum;
    };
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (f(mid) > 0) lo = mid;
        else hi = mid;
    }
    const double x = (lo + hi) / 2;
    std::vector<double> q;
    for (const Outcome& o : p) q.push_back(o.frequency / (1 + x * (o.score - mean)));
    return q;
}

}  // namespace

double ScoreOfElo(double elo) {
    return 1 / (1 + std::pow(10.0, -elo / 400));
}

double EloOfScore(double score) {
    return -400 * std::log10(1 / score - 1);
}

std::uint64_t Tally::Pairs() const {
    std::uint64_t n = 0;
    for (std::uint64_t c : pairs) n += c;
    return n;
}

void Tally::AddPair(double first, double second) {
    for (double points : {first, second}) {
        if (points >= 1) ++wins;
        else if (points > 0) ++draws;
        else ++losses;
    }
    const auto halves = static_cast<std::size_t>(std::lround((first + second) * 2));
    ++pairs[std::min<std::size_t>(halves, 4)];
}

EloEstimate Estimate(const Tally& tally, Model model) {
    const std::vector<Outcome> outcomes = Outcomes(tally, model);
    const double n = Trials(outcomes);
    EloEstimate e;
    if (n == 0) return e;
    double mean = 0;
    for (const Outcome& o : outcomes) mean += o.score * o.frequency / n;
    double variance = 0;
    for (const Outcome& o : outcomes) variance += (o.score - mean) * (o.score - mean) * o.frequency / n;
    const double margin = 1.959964 * std::sqrt(variance / n);
    e.score = mean;
    e.elo = EloOfScore(mean);
    e.low = EloOfScore(std::max(mean - margin, 0.0));
    e.high = EloOfScore(std::min(mean + margin, 1.0));
    return e;
}

double LogLikelihoodRatio(const Tally& tally, Model model, double elo0, double elo1) {
    const std::vector<Outcome> outcomes = Outcomes(tally, model);
    const double n = Trials(outcomes);
    if (n == 0) return 0;
    const std::vector<Outcome> p = Regularised(outcomes);
    const std::vector<double> q0 = ClosestWithMean(p, ScoreOfElo(elo0));
    const std::vector<double> q1 = ClosestWithMean(p, ScoreOfElo(elo1));
    double llr = 0;
    for (std::size_t i = 0; i < p.size(); ++i) llr += p[i].frequency * std::log(q1[i] / q0[i]);
    return n * llr;
}

double SprtBounds::Lower() const {
    return std::log(beta / (1 - alpha));
}

double SprtBounds::Upper() const {
    return std::log((1 - beta) / alpha);
}

Verdict Decide(double llr, const SprtBounds& bounds) {
    if (llr >= bounds.Upper()) return Verdict::AcceptH1;
    if (llr <= bounds.Lower()) return Verdict::AcceptH0;
    return Verdict::Continue;
}

std::string VerdictText(Verdict verdict) {
    switch (verdict) {
        case Verdict::AcceptH1: return "H1 accepted";
        case Verdict::AcceptH0: return "H0 accepted";
        case Verdict::Continue: break;
    }
    return "undecided";
}

}  // namespace EngineMatch
