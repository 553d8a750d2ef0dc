/*
 * Plays the engine against itself to make labelled positions, stores them as text and measures
 * finished weights on them. Generate hands game numbers to its threads; each game runs on its own
 * engine and random generator, and its samples go into its own slot, so the joined list follows
 * game order. WriteSamples and ReadSamples carry that list through a file. Scores and results are
 * kept for Black throughout, while the engine and the evaluation answer for the side to move, so
 * each use flips the sign when White is to move.
 */
#include "trainer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "search/engine.h"

namespace Training {

namespace {

constexpr int kMaxPlies = 300;
constexpr int kQuietPlies = 60;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One game from a random opening; the quiet positions it kept, labelled by its end.
std::vector<Sample> PlayOne(const Search::Variant& v, const GenerateOptions& o, int index) {
    // The seed is multiplied before the index is added, so that neighbouring seeds don't share
    // games: with a plain sum, seed 1 game 5 and seed 2 game 4 would be the same.
    std::mt19937_64 random(o.seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(index));
    Search::Features features;
    features.evaluation = o.evaluation;
    features.weights = o.weights;
    Search::Engine engine(v, 16, features);
    Search::Position p = o.openings[random() % o.openings.size()];
    Search::GameHistory history;
    // Each with the positions before it a repetition could return to, for its search.
    std::vector<std::pair<Search::Position, std::vector<std::uint64_t>>> quiet;
    Search::MoveList moves;
    float black = 0.5f;  // a draw unless a side runs out of moves
    for (int ply = 0; ply < kMaxPlies; ++ply) {
        history.Add(p);
        const auto& seen = history.Hashes();
        // The current position is already in the history, so a count of 3 is its third occurrence,
        // and more than 60 entries means 60 plies played since the first of them.
        if (std::count(seen.begin(), seen.end(), p.hash) >= 3 ||
            static_cast<int>(seen.size()) > kQuietPlies)
            break;
        Search::GenerateMoves(v, p, moves);
        if (moves.empty()) {
            // The side to move has lost when it has no move, so Black to move gives 0. The other
            // ways out of the loop leave the draw.
            black = p.toMove == Search::Black ? 0.0f : 1.0f;
            break;
        }
        // Long shuffles of kings would crowd out the rest of the game.
        if (ply >= 2 && seen.size() <= 10 && !Search::HasCapture(v, p))
            quiet.push_back({p, std::vector<std::uint64_t>(seen.begin(), seen.end() - 1)});
        Search::Limits limits;
        limits.maxNodes = o.nodes;
        limits.noise = o.noise;
        // Drawn from the game's own generator, so the noise too repeats with the same seed and
        // index.
        limits.seed = random();
        const Search::Result r =
            engine.Think(p, limits, std::vector<std::uint64_t>(seen.begin(), seen.end() - 1));
        p = Search::Play(v, p, r.hasMove ? r.best : moves.front());
    }
    // Shuffled first, so the cut keeps a random choice from the whole game and not its opening
    // moves. The minimum stops resize from padding a short list.
    std::shuffle(quiet.begin(), quiet.end(), random);
    quiet.resize(std::min(quiet.size(), static_cast<std::size_t>(o.perGame)));
    std::vector<Sample> samples;
    for (const auto& [q, before] : quiet) {
        Sample s{q, black};
        if (o.labelNodes > 0) {
            Search::Limits limits;
            limits.maxNodes = o.labelNodes;
            const int score = engine.Think(q, limits, before).last.score;
            s.scored = true;
            // A score of 40 with White to move is stored as -40.
            s.score = q.toMove == Search::Black ? score : -score;
        }
        samples.push_back(s);
    }
    return samples;
}

}  // namespace

std::vector<Sample> Generate(const Search::Variant& v, const GenerateOptions& o, int* gamesPlayed) {
    if (o.openings.empty() || o.games < 1 || o.threads < 1)
        throw std::invalid_argument("nothing to generate from");
    // One slot a game, sized before the threads start; no two threads write to the same one, so no
    // lock is needed.
    std::vector<std::vector<Sample>> games(static_cast<std::size_t>(o.games));
    std::atomic<int> next{0}, played{0};
    const double start = Now();
    auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < o.games;) {
            // The limit is tested before a game starts, so games under way are finished and the
            // run can outlast it. The number just claimed keeps an empty slot.
            if (o.seconds > 0 && Now() - start > o.seconds) break;
            games[static_cast<std::size_t>(i)] = PlayOne(v, o, i);
            ++played;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < o.threads; ++t) threads.emplace_back(work);
    for (std::thread& t : threads) t.join();
    std::vector<Sample> all;
    for (const auto& game : games) all.insert(all.end(), game.begin(), game.end());
    if (gamesPlayed != nullptr) *gamesPlayed = played.load();
    return all;
}

void WriteSamples(const Search::Variant& v, const std::vector<Sample>& samples,
                  const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::trunc);
    for (const Sample& s : samples) {
        out << Search::ToFen(v, s.position) << ' ' << s.result;
        if (s.scored) out << ' ' << s.score;
        out << '\n';
    }
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<Sample> ReadSamples(const Search::Variant& v, const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<Sample> samples;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string fen, result, score, more;
        // Fields the line lacks stay empty, and a fourth one lands in more. A blank line therefore
        // fails with "no result".
        fields >> fen >> result >> score >> more;
        try {
            if (result.empty()) throw std::invalid_argument("no result");
            if (!more.empty()) throw std::invalid_argument("more than a result and a score");
            Sample s{Search::FromFen(v, fen), std::stof(result)};
            // Exact comparison works, as all three values are exact in a float.
            if (s.result != 0.0f && s.result != 0.5f && s.result != 1.0f)
                throw std::invalid_argument("a result not 0, 0.5 or 1");
            if (!score.empty()) {
                std::size_t used = 0;
                s.score = std::stoi(score, &used);
                // std::stoi stops at the first character it can't use: "12x" gives 12 with used at
                // 2, not 3.
                if (used != score.size()) throw std::invalid_argument("a score not a number");
                s.scored = true;
            }
            samples.push_back(s);
        } catch (const std::exception& e) {
            throw std::runtime_error(path.string() + ":" + std::to_string(number) + ": " +
                                     e.what());
        }
    }
    return samples;
}

double ModelScore(const Search::Variant& v, const Search::LearnedWeights& w,
                  const Search::Position& p) {
    const Search::LearnedEvaluation eval(v, std::make_shared<const Search::LearnedWeights>(w));
    const int score = eval(p);
    return p.toMove == Search::Black ? score : -score;
}

double LogLoss(const Search::Variant& v, const Search::LearnedWeights& w,
               const std::vector<Sample>& samples, double k) {
    // Built once for all the samples, since its constructor is handed a fresh copy of the weights.
    const Search::LearnedEvaluation eval(v, std::make_shared<const Search::LearnedWeights>(w));
    double sum = 0;
    for (const Sample& s : samples) {
        const int score = eval(s.position);
        const double black = s.position.toMove == Search::Black ? score : -score;
        // The same formula and clamp as the fit's own loss, so the two figures can be compared;
        // what differs is the rounded weights.
        const double q = std::clamp(1.0 / (1.0 + std::exp(-black / k)), 1e-9, 1 - 1e-9);
        sum -= s.result * std::log(q) + (1 - s.result) * std::log(1 - q);
    }
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

}  // namespace Training
