// Move generator throughput: perft from the start position, and one GetMoves call in a
// position full of long king captures.
#include <benchmark/benchmark.h>

#include <numeric>

#include "perft.h"
#include "rules/asset/rules_asset.h"

namespace {

void PerftFromStart(benchmark::State& state, const char* id) {
    const Rule& rule = *Rules::Default().Find(id);
    const int depth = static_cast<int>(state.range(0));
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        Perft perft(rule, false);
        const auto counts = perft.Count(depth);
        nodes += std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void BM_PerftAmerican(benchmark::State& state) {
    PerftFromStart(state, "american");
}
void BM_PerftInternational(benchmark::State& state) {
    PerftFromStart(state, "international");
}

// An International middle game: a Black king in a lattice of nine White pawns, with chains of
// up to nine captures and many landing choices.
void BM_GetMovesLongKingCaptures(benchmark::State& state) {
    const Rule& rule = *Rules::Default().Find("international");
    BoardData board({10, 10});
    board.PlaceUnit({0, 0}, UnitType::Black, true);
    for (int x = 2; x <= 6; x += 2) {
        for (int y = 2; y <= 6; y += 2) board.PlaceUnit({x, y}, UnitType::White);
    }
    board.PlaceUnit({9, 1}, UnitType::Black);
    board.PlaceUnit({8, 9}, UnitType::White);
    CornerMoveCalculator calculator(rule);
    calculator.SetBoard(board);
    std::size_t alternatives = 0, captures = 0;
    for (auto _ : state) {
        const MoveInfoLists moves = calculator.GetMoves(UnitType::Black);
        alternatives = moves.empty() ? 0 : moves[0].size();
        captures = alternatives == 0 ? 0 : moves[0][0].Moves.size();
        benchmark::DoNotOptimize(moves.data());
    }
    state.counters["alternatives"] = static_cast<double>(alternatives);
    state.counters["captures"] = static_cast<double>(captures);
}

}  // namespace

BENCHMARK(BM_PerftAmerican)->Arg(6)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftInternational)->Arg(5)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMovesLongKingCaptures)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
