// The fast generator's perft throughput beside the board model's, in one run, so the ratio
// is measured on the same machine under the same load; and the engine's nodes per second.
#include <benchmark/benchmark.h>

#include <numeric>

#include "perft.h"
#include "rules/asset/rules_asset.h"
#include "search/engine.h"
#include "search/move_generator.h"
#include "search/perft.h"

namespace {

// The kIsRate flag makes the library divide by elapsed time, so callers pass the total over all
// iterations, not an average.
void Leaves(benchmark::State& state, std::uint64_t leaves) {
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
}

void FastPerft(benchmark::State& state, const char* id, bool unique) {
    // Variant and start position are built once, before the timed loop, so only the Perft call is
    // measured.
    const Search::Variant variant(*Rules::Default().Find(id));
    const Search::Position start = Search::StartPosition(variant);
    const int depth = static_cast<int>(state.range(0));
    std::uint64_t leaves = 0;
    for (auto _ : state) {
        leaves += Search::Perft(variant, start, depth, unique).back();
        benchmark::DoNotOptimize(leaves);
    }
    Leaves(state, leaves);
}

void ReferencePerft(benchmark::State& state, const char* id, bool unique) {
    const Rule& rule = *Rules::Default().Find(id);
    const int depth = static_cast<int>(state.range(0));
    std::uint64_t leaves = 0;
    for (auto _ : state) {
        // A fresh Perft is built in each iteration, inside the timed part. Only the last count is
        // added, as in FastPerft, so both report the same quantity.
        leaves += Perft(rule, unique).Count(depth).back();
        benchmark::DoNotOptimize(leaves);
    }
    Leaves(state, leaves);
}

void BM_FastInternationalUnique(benchmark::State& s) { FastPerft(s, "international", true); }
void BM_ReferenceInternationalUnique(benchmark::State& s) { ReferencePerft(s, "international", true); }
void BM_FastAmerican(benchmark::State& s) { FastPerft(s, "american", false); }
void BM_ReferenceAmerican(benchmark::State& s) { ReferencePerft(s, "american", false); }

// A middle game: some plies of shallow engine play from the start, the same every run.
Search::Position MiddleGame(const Search::Variant& v, int plies) {
    Search::Engine engine(v, 16);
    Search::Position p = Search::StartPosition(v);
    Search::Limits limits;
    limits.maxDepth = 4;
    Search::MoveList moves;
    // Go on past a forced move: the engine answers that without a search.
    for (int ply = 0; ply < plies + 10; ++ply) {
        Search::GenerateMoves(v, p, moves);
        // With plies = 24 the loop stops at ply 24 if there is a choice of moves, otherwise at the
        // first later ply that has one. The loop bound caps this at 34 moves played.
        if (ply >= plies && moves.size() > 1) break;
        const Search::Result r = engine.Think(p, limits);
        // Without a move to play, the position reached so far is returned.
        if (!r.hasMove) break;
        p = Search::Play(v, p, r.best);
    }
    return p;
}

void EngineNodes(benchmark::State& state, const char* id, int plies) {
    const Search::Variant v(*Rules::Default().Find(id));
    const Search::Position p = MiddleGame(v, plies);
    // This engine is separate from the one that played the opening moves, so nothing that one held
    // carries over into the measured search.
    Search::Engine engine(v);
    Search::Limits limits;
    limits.maxNodes = 3000000;
    std::uint64_t nodes = 0;
    for (auto _ : state) nodes += engine.Think(p, limits).last.nodes;
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    // The label records the searched position, so a rate that shifts because MiddleGame reached
    // another position can be told from a change in speed.
    state.SetLabel(Search::ToFen(v, p));
}

void BM_EngineInternationalMiddleGame(benchmark::State& s) { EngineNodes(s, "international", 24); }
void BM_EngineAmericanMiddleGame(benchmark::State& s) { EngineNodes(s, "american", 12); }

}  // namespace

// One iteration means one Think call per run; without the fixed count the library would repeat the
// loop on an engine already used.
BENCHMARK(BM_EngineInternationalMiddleGame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAmericanMiddleGame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastInternationalUnique)->Arg(7)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);
// The depth must also appear in the fast benchmark's list, or there is no pair to form a ratio
// from: 7 here, 9 for American.
BENCHMARK(BM_ReferenceInternationalUnique)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastAmerican)->Arg(9)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceAmerican)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
