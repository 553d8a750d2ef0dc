// The regression: Adam on the mean log-loss, over the terms the engine's learned evaluation
// weighs, in floating point; the weights are rounded to the file's units at the end.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

#include "trainer.h"

namespace Training {

namespace {

// One position's terms, for Black.
struct Row {
    // The terms lie unpacked here so that each pass over the rows is plain arithmetic and doesn't
    // call the evaluation again.
    float hand = 0, share = 0, result = 0;
    float target = 0;  // what the fit aims at: the result, or its blend with a search score
    bool scored = false;
    float score = 0;
    std::int8_t men = 0, kings = 0;
    std::size_t states = 0;  // offset into Data::states
};

struct Data {
    std::vector<Row> rows;
    // The region states of the rows back to back, one byte a region. With 9 regions, the third row
    // kept has its states at offsets 18 to 26.
    std::vector<std::uint8_t> states;
    int regions = 0;
};

// The parameters of each phase: the hand-set score's weight, then the man, the king and
// the region table, in hundredths of a man.
class Model {
public:
    // Theta holds two blocks of _stride numbers, one a phase: hand, man, king, then kRegionStates
    // entries for each region. Both hand weights start at 1 and the rest at 0, so an untrained
    // model scores a row as its hand term alone. The layout is kept by reference and must outlive
    // the model.
    Model(const Search::RegionLayout& layout)
        : _layout(layout), _stride(3 + layout.Count() * Search::kRegionStates) {
        theta.assign(2 * _stride, 0.0);
        theta[0] = theta[_stride] = 1.0;
    }
    std::size_t Size() const { return theta.size(); }
    bool IsHand(std::size_t i) const { return i % _stride == 0; }
    bool IsRegion(std::size_t i) const { return i % _stride >= 3; }

    // Each phase is scored in full, then the two are mixed by share: at 0.75, phase 0 counts for
    // three quarters and phase 1 for one. A region adds its own entry and subtracts the one its
    // turned region has for the mirrored state, so one table serves both sides.
    double Score(const Data& d, const Row& r) const {
        double score = 0;
        for (int ph = 0; ph < 2; ++ph) {
            const double* t = &theta[static_cast<std::size_t>(ph) * _stride];
            double s = t[0] * r.hand + t[1] * r.men + t[2] * r.kings;
            for (int k = 0; k < d.regions; ++k) s += t[Own(d, r, k)] - t[Turned(d, r, k)];
            score += (ph == 0 ? r.share : 1 - r.share) * s;
        }
        return score;
    }
    // The score is linear in theta, so each weight's derivative is its term times the phase's
    // share, and g carries the loss's slope by the score. It must walk the same entries as Score
    // with the same signs. It adds to grad, which the caller clears for each batch.
    void AddGradient(const Data& d, const Row& r, double g, std::vector<double>& grad) const {
        for (int ph = 0; ph < 2; ++ph) {
            const double share = (ph == 0 ? r.share : 1 - r.share) * g;
            double* out = &grad[static_cast<std::size_t>(ph) * _stride];
            out[0] += share * r.hand;
            out[1] += share * r.men;
            out[2] += share * r.kings;
            for (int k = 0; k < d.regions; ++k) {
                out[Own(d, r, k)] += share;
                out[Turned(d, r, k)] -= share;
            }
        }
    }
    Search::LearnedWeights Quantised(int boardSize) const;

    std::vector<double> theta;

private:
    std::size_t Own(const Data& d, const Row& r, int k) const {
        return 3 + static_cast<std::size_t>(k) * Search::kRegionStates +
               d.states[r.states + static_cast<std::size_t>(k)];
    }
    // Both the region and its state are changed, or the entry would describe a different pattern
    // from the one Own reads.
    std::size_t Turned(const Data& d, const Row& r, int k) const {
        const int state = _layout.Mirrored(d.states[r.states + static_cast<std::size_t>(k)]);
        return 3 + static_cast<std::size_t>(_layout.Turned(k)) * Search::kRegionStates +
               static_cast<std::size_t>(state);
    }
    const Search::RegionLayout& _layout;
    std::size_t _stride;
};

Search::LearnedWeights Model::Quantised(int boardSize) const {
    Search::LearnedWeights w;
    w.boardSize = boardSize;
    w.regionCount = _layout.Count();
    auto eighths = [](double value) {
        return static_cast<std::int32_t>(std::lround(std::clamp(value * 8, -32767.0, 32767.0)));
    };
    for (int ph = 0; ph < 2; ++ph) {
        const double* t = &theta[static_cast<std::size_t>(ph) * _stride];
        Search::PhaseWeights& out = w.phase[ph];
        out.hand = static_cast<std::int32_t>(std::lround(t[0] * 1024));
        out.man = eighths(t[1]);
        out.king = eighths(t[2]);
        out.regions.resize(_stride - 3);
        for (std::size_t i = 0; i < out.regions.size(); ++i) {
            // The tighter region limit is applied to the value already in eighths, before it is
            // narrowed to 16 bits.
            out.regions[i] = static_cast<std::int16_t>(
                std::clamp(eighths(t[3 + i]), -Search::kRegionLimit, Search::kRegionLimit));
        }
    }
    return w;
}

double Loss(double score, double result, double k) {
    // The clamp keeps both logarithms finite: a certain but wrong prediction costs about 20.7
    // instead of infinity. A score of 0 gives q = 0.5 and a loss of about 0.69 whatever the
    // result.
    const double q = std::clamp(1.0 / (1.0 + std::exp(-score / k)), 1e-9, 1 - 1e-9);
    return -(result * std::log(q) + (1 - result) * std::log(1 - q));
}

double MeanLoss(const Model& m, const Data& d, double k) {
    double sum = 0;
    for (const Row& r : d.rows) sum += Loss(m.Score(d, r), r.result, k);
    return d.rows.empty() ? 0 : sum / static_cast<double>(d.rows.size());
}

// K for the hand-set evaluation alone: a golden-section search on log K.
double FitK(const Model& hand, const Data& d) {
    // K is searched between 10 and 3000. Each round cuts the bracket to about 0.618 of its width,
    // so after 40 it is some 4e-9 of the first. Each round takes two passes over the rows.
    double lo = std::log(10.0), hi = std::log(3000.0);
    const double phi = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 40; ++i) {
        const double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
        if (MeanLoss(hand, d, std::exp(a)) < MeanLoss(hand, d, std::exp(b)))
            hi = b;
        else
            lo = a;
    }
    return std::exp((lo + hi) / 2);
}

// The training and held-out rows; the endings that keep the hand-set score teach nothing and
// are left out.
void Encode(const Search::Variant& v, const std::vector<Sample>& samples, Data& train, Data& held) {
    // These weights serve just to build an evaluation that can split positions into terms; the
    // tables are given their full size, all zero.
    Search::LearnedWeights zero;
    zero.boardSize = v.BoardSize();
    zero.regionCount = Search::RegionLayout(v).Count();
    for (Search::PhaseWeights& ph : zero.phase)
        ph.regions.assign(static_cast<std::size_t>(zero.regionCount) * Search::kRegionStates, 0);
    const Search::LearnedEvaluation eval(v, std::make_shared<const Search::LearnedWeights>(zero));
    for (Data* d : {&train, &held}) d->regions = zero.regionCount;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Search::Position& p = samples[i].position;
        if (eval.HandSetEnding(p)) continue;
        // Samples 19, 39, 59 and so on are held out. The index counts the skipped endings too, so
        // leaving one out doesn't move later samples between the sets.
        Data& d = i % 20 == 19 ? held : train;
        const Search::LearnedEvaluation::Terms t = eval.TermsOf(p);
        Row r;
        r.hand = static_cast<float>(t.hand);
        // The share comes in 256ths: 256 gives 1, all phase 0, and 128 splits the phases evenly.
        r.share = static_cast<float>(eval.OpeningShare(t.pieces)) / 256.0f;
        r.result = r.target = samples[i].result;
        r.scored = samples[i].scored;
        r.score = static_cast<float>(samples[i].score);
        r.men = static_cast<std::int8_t>(t.men);
        r.kings = static_cast<std::int8_t>(t.kings);
        // Taken before the insert, while the size is still the offset at which this row's states
        // will begin.
        r.states = d.states.size();
        d.states.insert(d.states.end(), t.states.begin(), t.states.end());
        d.rows.push_back(r);
    }
}

// The search score, on the scale K gives the results, blended in.
void Blend(Data& d, double blend, double k) {
    for (Row& r : d.rows) {
        // A row without a search score keeps the bare result as its target.
        if (!r.scored || blend <= 0) continue;
        // With blend 0.25, a won game and a score of 0, the target is 0.75 * 1 + 0.25 * 0.5 =
        // 0.875.
        const double searched = 1.0 / (1.0 + std::exp(-r.score / k));
        r.target = static_cast<float>((1 - blend) * r.result + blend * searched);
    }
}

// One pass of Adam over the rows in a random order.
void Epoch(Model& m, const Data& d, const FitOptions& o, double k, std::mt19937& random,
           std::vector<double>& first, std::vector<double>& second, int& step) {
    std::vector<std::size_t> order(d.rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    std::vector<double> grad(m.Size());
    const double b1 = 0.9, b2 = 0.999;
    for (std::size_t start = 0; start < order.size(); start += static_cast<std::size_t>(o.batch)) {
        // The last batch may be short: 10000 rows in batches of 4096 leave 1808. The gradient is
        // divided by the batch's real size, so it stays a mean.
        const std::size_t end = std::min(order.size(), start + static_cast<std::size_t>(o.batch));
        std::fill(grad.begin(), grad.end(), 0.0);
        for (std::size_t i = start; i < end; ++i) {
            const Row& r = d.rows[order[i]];
            const double q = 1.0 / (1.0 + std::exp(-m.Score(d, r) / k));
            // The slope of the log-loss by the score is (q - target) / k; AddGradient carries it
            // on to each weight.
            m.AddGradient(d, r, (q - r.target) / k / static_cast<double>(end - start), grad);
        }
        // Counted before use, since step 0 would make both corrections zero and divide by them.
        // The count and both moments run on across epochs. On step 1, c1 is 0.1 and c2 is 0.001,
        // which undoes the averages' start at zero, so a weight moves by about its full rate.
        ++step;
        const double c1 = 1 - std::pow(b1, step), c2 = 1 - std::pow(b2, step);
        for (std::size_t i = 0; i < m.Size(); ++i) {
            first[i] = b1 * first[i] + (1 - b1) * grad[i];
            second[i] = b2 * second[i] + (1 - b2) * grad[i] * grad[i];
            const double rate = m.IsHand(i) ? o.handRate : o.rate;
            m.theta[i] -= rate * (first[i] / c1) / (std::sqrt(second[i] / c2) + 1e-12);
            // The decay shrinks the weight itself and stays out of the gradient, so Adam doesn't
            // rescale it.
            if (m.IsRegion(i)) m.theta[i] *= 1 - o.decay;
        }
    }
}

}  // namespace

Search::LearnedWeights Fit(const Search::Variant& v, const std::vector<Sample>& samples,
                           const FitOptions& o, FitReport& report) {
    const Search::RegionLayout layout(v);
    Data train, held;
    Encode(v, samples, train, held);
    // Fewer than 20 samples leave nothing held out, and there would be no loss to choose the best
    // epoch by.
    if (train.rows.empty() || held.rows.empty())
        throw std::invalid_argument("too few positions to fit");
    Model m(layout);
    // The model is still the hand-set one here, as FitK needs. K must be settled before Blend,
    // which turns search scores into chances with it.
    const double k = o.k > 0 ? o.k : FitK(m, train);
    Blend(train, o.blend, k);
    report = FitReport{};
    report.k = k;
    report.trained = train.rows.size();
    report.held = held.rows.size();
    report.trainBefore = MeanLoss(m, train, k);
    report.validationBefore = MeanLoss(m, held, k);
    // The fixed seed makes repeated fits of the same samples shuffle alike.
    std::mt19937 random(1);
    std::vector<double> first(m.Size()), second(m.Size());
    int step = 0;
    // The starting model is the first candidate, so if no epoch lowers the held-out loss, the
    // hand-set weights are what comes back.
    Model best = m;
    double bestLoss = report.validationBefore;
    for (int e = 0; e < o.epochs; ++e) {
        Epoch(m, train, o, k, random, first, second, step);
        ++report.epochsRun;
        const double loss = MeanLoss(m, held, k);
        if (loss < bestLoss) {
            bestLoss = loss;
            // Just the numbers are copied: the reference member leaves Model without an assignment
            // operator.
            best.theta = m.theta;
        }
    }
    report.trainAfter = MeanLoss(best, train, k);
    report.validationAfter = bestLoss;
    return best.Quantised(v.BoardSize());
}

}  // namespace Training
