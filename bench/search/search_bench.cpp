// The fast generator's perft throughput beside the board model's, in one run, so the ratio
// is measured on the same machine under the same load; and the engine's nodes per second.
#include <benchmark/benchmark.h>

#include <numeric>

#include "perft.h"
#include "rules/rules_asset.h"
#include "search/perft.h"

namespace {

void Leaves(benchmark::State& state, std::uint64_t leaves) {
    state.counters["leaves/s"] =
        benchmark::Counter(static_cast<double>(leaves), benchmark::Counter::kIsRate);
}

void FastPerft(benchmark::State& state, const char* id, bool unique) {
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
        leaves += Perft(rule, unique).Count(depth).back();
        benchmark::DoNotOptimize(leaves);
    }
    Leaves(state, leaves);
}

void BM_FastInternationalUnique(benchmark::State& s) { FastPerft(s, "international", true); }
void BM_ReferenceInternationalUnique(benchmark::State& s) { ReferencePerft(s, "international", true); }
void BM_FastAmerican(benchmark::State& s) { FastPerft(s, "american", false); }
void BM_ReferenceAmerican(benchmark::State& s) { ReferencePerft(s, "american", false); }

}  // namespace

BENCHMARK(BM_FastInternationalUnique)->Arg(7)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceInternationalUnique)->Arg(7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastAmerican)->Arg(9)->Arg(11)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceAmerican)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
