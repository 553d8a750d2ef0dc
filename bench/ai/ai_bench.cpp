// The computer player's decision, timed on positions of every variant, and its behaviour
// fingerprint: a hash of the moves it plays against itself from the start of each variant
// with a fixed seed. A refactor that changes no behaviour keeps the number; a change that is
// meant to alter play records the new number with it.
//
//   draughts-bench-ai                 prints the fingerprint, then runs the benchmarks
//   draughts-bench-ai --fingerprint   prints only the fingerprint
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "match/ai_move_chooser.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "rules/asset/rules_asset.h"
#include "rules/corner_move_calculator.h"
#include "rules/start_position.h"

namespace {

constexpr std::uint32_t SEED = 20240601;
constexpr int MAX_PLIES = 200;  // matches have no draws; stop endless king shuffles
constexpr int SAMPLE_EVERY = 10;

// FNV-1a, 32 bits: small enough to read out and compare by eye.
struct Fingerprint {
    std::uint32_t value = 2166136261u;
    void Add(int number) {
        for (int i = 0; i < 4; ++i) {
            value ^= static_cast<std::uint32_t>(number >> (8 * i)) & 0xffu;
            value *= 16777619u;
        }
    }
};

// The position after `move`, crowning a pawn that ends on its promotion row, as a fresh
// model (the game handler's rule: crowning happens at the end of a move only).
BoardData Play(const BoardData& board, const MoveInfoData& move) {
    BoardData next = board;  // same layout, so boxes are found by coordinate
    std::vector<MoveData> steps;
    for (const MoveData& step : move.Moves) {
        MoveData copy;
        copy.StartBox = &next.Item(step.StartBox->Coordinate.x, step.StartBox->Coordinate.y);
        copy.EndBox = &next.Item(step.EndBox->Coordinate.x, step.EndBox->Coordinate.y);
        if (step.DestroyableUnit) {
            const VecInt c = step.DestroyableUnit->Coordinate;
            copy.DestroyableUnit = next.Item(c.x, c.y).Unit;
        }
        steps.push_back(copy);
    }
    next.ApplyModification(steps);
    const VecInt size = board.BoardSize();
    BoardData fresh(size);
    for (const BoxData& box : next.BoxEnumerable()) {
        if (!box.Unit) continue;
        const bool crown =
            box.Unit->Crowned || (&box == steps.back().EndBox &&
                                  box.Coordinate.y == PromotionRow(box.Unit->UnitType, size.y));
        fresh.PlaceUnit(box.Coordinate, box.Unit->UnitType, crown);
    }
    return fresh;
}

struct Sample {
    BoardData board;
    UnitType side;
};

// The computer against itself from the start of a variant: the moves go into the
// fingerprint, every tenth position into the samples.
void SelfPlay(const Rule& rule, Fingerprint& fingerprint, std::vector<Sample>* samples) {
    Platform::SeedRandom(SEED);
    CornerMoveCalculator calculator(rule);
    Game::AIMoveChooser chooser(calculator);
    BoardData board = StartBoard(rule);
    UnitType side = UnitType::Black;
    for (int ply = 0; ply < MAX_PLIES; ++ply) {
        if (samples && ply % SAMPLE_EVERY == 0) samples->push_back({board, side});
        const Game::AIDecision decision = chooser.Decide(board, side);
        fingerprint.Add(static_cast<int>(decision.Choice));
        if (decision.Choice == Game::AIChoice::None) break;
        for (const MoveData& step : decision.Move.Moves) {
            fingerprint.Add(step.StartBox->Coordinate.HashCode());
            fingerprint.Add(step.EndBox->Coordinate.HashCode());
        }
        board = Play(board, decision.Move);
        side = UnitTypeExtensions::Other(side);
    }
}

std::uint32_t ComputeFingerprint() {
    Fingerprint fingerprint;
    for (const Rule& rule : Rules::Default()) SelfPlay(rule, fingerprint, nullptr);
    return fingerprint.value;
}

void BM_Decide(benchmark::State& state, const std::string& id) {
    const Rule& rule = *Rules::Default().Find(id);
    Fingerprint ignored;
    std::vector<Sample> samples;
    SelfPlay(rule, ignored, &samples);
    CornerMoveCalculator calculator(rule);
    Game::AIMoveChooser chooser(calculator);
    std::int64_t decisions = 0;
    for (auto _ : state) {
        Platform::SeedRandom(SEED);
        for (Sample& sample : samples) {
            const Game::AIDecision decision = chooser.Decide(sample.board, sample.side);
            benchmark::DoNotOptimize(decision.Choice);
            ++decisions;
        }
    }
    state.counters["positions"] = static_cast<double>(samples.size());
    state.counters["decisions/s"] =
        benchmark::Counter(static_cast<double>(decisions), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    // The decision's diagnostic lines would drown the report.
    Platform::SetLogToStderr(false);
    const std::uint32_t fingerprint = ComputeFingerprint();
    if (argc > 1 && std::strcmp(argv[1], "--fingerprint") == 0) {
        std::printf("%u\n", fingerprint);
        return 0;
    }
    std::printf("Computer-player fingerprint: %u\n", fingerprint);
    std::fflush(stdout);

    for (const Rule& rule : Rules::Default())
        benchmark::RegisterBenchmark(("BM_Decide/" + rule.Id()).c_str(), BM_Decide, rule.Id())
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
