// What a take-over costs: a snapshot written after a move, one read back and replayed, and
// a node going on with every room of a dead one (found, claimed, read, restored), on a
// throw-away redis-server over its Unix socket.
#include <benchmark/benchmark.h>

#include <random>

#include "match_rules/match_snapshot.h"
#include "rules/rules.h"
#include "server/redis/redis_address.h"
#include "server/takeover/room_takeover.h"
#include "support/redis/redis_server.h"

namespace {

using namespace std::chrono_literals;
const MatchRules::Clock::time_point START = MatchRules::Clock::time_point{} + 1h;

// An international match of 40 random legal plies, as a match's middle game.
MatchRules::Match MiddleGame() {
    MatchRules::Match match(*Rules::Default().Find("international"), {}, START);
    std::mt19937 random(5);
    for (int ply = 0; ply < 40 && match.Running(); ++ply) {
        const auto legal = match.LegalMoves();
        match.Play(match.SideToMove(), legal[random() % legal.size()], START);
    }
    return match;
}

MatchRules::Snapshot SnapshotOf(const MatchRules::Match& match, const std::string& room) {
    MatchRules::Snapshot s;
    s.Room = room;
    s.MatchId = "m-" + room;
    s.Variant = match.Rule().Id();
    s.Stake = 500;
    s.Stakes = MatchRules::StakeState::Held;
    s.Seats[0] = {"0123456789abcdef0123456789abcdef", 1};
    s.Seats[1] = {"fedcba9876543210fedcba9876543210", 2};
    s.Sequence = 50;
    MatchRules::TakeMatch(s, match, START);
    return s;
}

void SnapshotWrite(benchmark::State& state) {
    const auto match = MiddleGame();
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchRules::WriteSnapshot(SnapshotOf(match, "room-1")));
    state.counters["bytes"] = double(MatchRules::WriteSnapshot(SnapshotOf(match, "room-1")).size());
}
BENCHMARK(SnapshotWrite);

void SnapshotRestore(benchmark::State& state) {
    const auto match = MiddleGame();
    const std::string text = MatchRules::WriteSnapshot(SnapshotOf(match, "room-1"));
    for (auto _ : state) {
        auto read = MatchRules::ReadSnapshot(text);
        auto restored = MatchRules::RestoreMatch(*read, match.Rule(), {}, START);
        if (!restored) state.SkipWithError("not restored");
        benchmark::DoNotOptimize(restored);
    }
}
BENCHMARK(SnapshotRestore);

// A node takes over `rooms` rooms of a dead node: all of it, from the scan to the last
// restored match.
void TakeOverRooms(benchmark::State& state) {
    TestSupport::RedisServer server;
    if (!server.Available()) {
        state.SkipWithError(server.Reason().c_str());
        return;
    }
    Redis::RedisConnection redis(*Redis::RedisAddress::Parse(server.Uri(), nullptr));
    Server::RoomTakeover dead("a", redis), live("b", redis);
    const auto match = MiddleGame();
    const int rooms = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::vector<std::string>> writes;
        for (int r = 0; r < rooms; ++r) {
            const std::string room = "room-" + std::to_string(r);
            writes.push_back({"HSET", "draughts:room-home", room, "a"});
            const auto s = SnapshotOf(match, room);
            writes.push_back(Server::RoomTakeover::SaveCommand(
                "a", room, {s.MatchId, s.Sequence, "a", MatchRules::WriteSnapshot(s)}));
        }
        redis.Command({"FLUSHALL"});
        redis.Pipeline(writes);
        state.ResumeTiming();
        int restored = 0;
        for (const auto& orphan : live.Orphans()) {
            if (!live.Claim(orphan)) continue;
            const auto stored = live.Load(orphan.Room);
            auto read = stored ? MatchRules::ReadSnapshot(stored->Text) : std::nullopt;
            restored += read && MatchRules::RestoreMatch(*read, match.Rule(), {}, START);
        }
        if (restored != rooms) state.SkipWithError("not every room was restored");
    }
    state.counters["rooms/s"] =
        benchmark::Counter(double(rooms), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(TakeOverRooms)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
