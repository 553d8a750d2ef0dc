// Room take-over on a real redis-server: a late snapshot never replaces a newer one, only
// rooms of nodes without a heartbeat are orphans, each orphan goes to exactly one of the
// nodes that claim it at once, and the winner restores the match the dead node was playing.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "match_rules/match_snapshot.h"
#include "rules/rules.h"
#include "server/redis/redis_address.h"
#include "server/takeover/room_takeover.h"
#include "support/redis/redis_server.h"

namespace {

using namespace std::chrono_literals;
using Server::OrphanRoom;
using Server::RoomTakeover;
using Server::StoredSnapshot;

class RoomTakeoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.Available()) GTEST_SKIP() << server.Reason();
        redis = std::make_unique<Redis::RedisConnection>(
            *Redis::RedisAddress::Parse(server.Uri(), nullptr));
    }
    // The node's heartbeat, as the cluster keeps it.
    void Beat(const std::string& node) {
        redis->Command({"SET", "draughts:alive:" + node, "1", "PX", "3000"});
    }
    void Die(const std::string& node) { redis->Command({"DEL", "draughts:alive:" + node}); }
    std::string HomeOf(const std::string& room) {
        return redis->Command({"HGET", "draughts:room-home", room}).text;
    }

    TestSupport::RedisServer server;
    std::unique_ptr<Redis::RedisConnection> redis;
};

TEST_F(RoomTakeoverTest, ALateSnapshotNeverReplacesANewerOneOfItsMatch) {
    RoomTakeover node("a", *redis);
    struct Step {
        const char* match;
        std::uint64_t sequence;
        bool stored;
    };
    // In order: newer ones stored, an older or equal one of the same match not, a new match
    // in the room (a rematch) whatever its sequence.
    const Step steps[] = {{"m1", 3, true},  {"m1", 5, true}, {"m1", 4, false},
                          {"m1", 5, false}, {"m2", 1, true}, {"m2", 2, true}};
    std::string expected;
    for (const Step& step : steps) {
        const std::string text = std::string(step.match) + "#" + std::to_string(step.sequence);
        EXPECT_EQ(node.Save("room-1", {step.match, step.sequence, "a", text}), step.stored) << text;
        if (step.stored) expected = text;
        const auto stored = node.Load("room-1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Text, expected);
        EXPECT_EQ(stored->Node, "a");
    }
    EXPECT_FALSE(node.Load("room-2"));
    node.Forget("room-1");
    EXPECT_FALSE(node.Load("room-1"));
}

// The room's node writes its record through a pipe: run here one at a time.
TEST_F(RoomTakeoverTest, ARoomsRecordIsWrittenOnlyByItsHomeAndNamesItsRoomByTheSeatsTokens) {
    RoomTakeover a("a", *redis), b("b", *redis);
    auto save = [&](const std::string& node, std::uint64_t sequence) {
        Server::StoredRoom stored;
        stored.Snapshot = {"m1", sequence, node, "text#" + std::to_string(sequence)};
        stored.Room = "{\"max\":2}";
        stored.Tokens[0] = "tok-black";
        stored.Requests[0] = sequence * 2;
        return redis->Command(RoomTakeover::SaveRoomCommand(node, "room-1", stored, 60s)).integer;
    };
    // A room without a home becomes its first writer's; an older record is not stored.
    EXPECT_EQ(save("a", 3), 1);
    EXPECT_EQ(HomeOf("room-1"), "a");
    EXPECT_EQ(save("a", 2), 0);
    EXPECT_EQ(save("a", 3), 1);  // the same change with newer seat counts
    EXPECT_EQ(save("b", 9), -1);  // not b's room
    auto stored = b.LoadRoom("room-1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Snapshot.Text, "text#3");
    EXPECT_EQ(stored->Snapshot.Node, "a");
    EXPECT_EQ(stored->Room, "{\"max\":2}");
    EXPECT_EQ(stored->Tokens[0], "tok-black");
    EXPECT_EQ(stored->Tokens[1], "");
    EXPECT_EQ(stored->Requests[0], 6u);
    EXPECT_EQ(b.RoomOfToken("tok-black"), "room-1");
    EXPECT_FALSE(b.RoomOfToken("tok-unknown"));

    // Once b has claimed it from a dead a, a late write of a is refused and b's is stored.
    Beat("b");
    EXPECT_EQ(b.DeadNodes(), std::vector<std::string>{});
    redis->Command({"HSET", "draughts:nodes", "a", "1", "b", "1"});
    EXPECT_EQ(b.DeadNodes(), std::vector<std::string>{"a"});
    ASSERT_TRUE(b.Claim({"room-1", "a"}));
    EXPECT_EQ(save("a", 4), -1);
    EXPECT_EQ(save("b", 4), 1);
    EXPECT_EQ(b.LoadRoom("room-1")->Snapshot.Node, "b");
}

TEST_F(RoomTakeoverTest, EachOrphanGoesToExactlyOneOfTheNodesClaimingItAtOnce) {
    RoomTakeover dead("a", *redis), live("b", *redis);
    Beat("a");
    Beat("b");
    constexpr int ROOMS = 200;
    for (int r = 0; r < ROOMS; ++r) (r % 4 ? dead : live).Home("room-" + std::to_string(r));
    EXPECT_TRUE(live.Orphans().empty());  // every home beats

    Die("a");
    const auto orphans = live.Orphans();
    EXPECT_EQ(orphans.size(), std::size_t(ROOMS - ROOMS / 4));
    for (const OrphanRoom& orphan : orphans) EXPECT_EQ(orphan.Node, "a");

    // Four nodes, each on its own connection, claim every orphan at the same time.
    const std::vector<std::string> claimers = {"b", "c", "d", "e"};
    std::vector<std::vector<std::string>> won(claimers.size());
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t c = 0; c < claimers.size(); ++c)
        threads.emplace_back([&, c] {
            Redis::RedisConnection own(*Redis::RedisAddress::Parse(server.Uri(), nullptr));
            RoomTakeover node(claimers[c], own);
            while (!go) std::this_thread::yield();
            for (const OrphanRoom& orphan : orphans)
                if (node.Claim(orphan)) won[c].push_back(orphan.Room);
        });
    go = true;
    for (auto& thread : threads) thread.join();

    std::map<std::string, int> claims;
    for (std::size_t c = 0; c < claimers.size(); ++c)
        for (const std::string& room : won[c]) {
            ++claims[room];
            EXPECT_EQ(HomeOf(room), claimers[c]) << room;
        }
    EXPECT_EQ(claims.size(), orphans.size());
    for (const auto& [room, count] : claims) EXPECT_EQ(count, 1) << room;
    // The live node's own rooms were never orphans, and a claim after the move fails.
    EXPECT_EQ(HomeOf("room-0"), "b");
    EXPECT_FALSE(live.Claim(orphans.front()));
}

TEST_F(RoomTakeoverTest, ARoomOfANodeWhoseHeartbeatIsBackIsNotTaken) {
    RoomTakeover a("a", *redis), b("b", *redis);
    a.Home("room-1");
    const auto orphans = b.Orphans();  // a has never beaten
    ASSERT_EQ(orphans.size(), 1u);
    Beat("a");  // but is alive by the time b claims
    EXPECT_FALSE(b.Claim(orphans.front()));
    EXPECT_EQ(HomeOf("room-1"), "a");
}

TEST_F(RoomTakeoverTest, TheClaimerRestoresTheMatchTheDeadNodeLastStored) {
    const Rule& rule = *Rules::Default().Find("international");
    const auto start = MatchRules::Clock::time_point{} + 1h;
    MatchRules::Match match(rule, {}, start);
    RoomTakeover a("a", *redis), b("b", *redis);
    Beat("a");
    a.Home("room-9");
    std::mt19937 random(4);
    MatchRules::Snapshot snapshot;
    snapshot.Room = "room-9";
    snapshot.MatchId = "m-9";
    snapshot.Variant = rule.Id();
    for (int ply = 0; ply < 30 && match.Running(); ++ply) {
        const auto legal = match.LegalMoves();
        match.Play(match.SideToMove(), legal[random() % legal.size()],
                   start + std::chrono::seconds(ply));
        snapshot.Sequence = std::uint64_t(ply + 1);
        MatchRules::TakeMatch(snapshot, match, start + std::chrono::seconds(ply));
        ASSERT_TRUE(a.Save("room-9", {snapshot.MatchId, snapshot.Sequence, "a",
                                      MatchRules::WriteSnapshot(snapshot)}));
    }
    ASSERT_TRUE(match.Running());
    Die("a");

    const auto orphans = b.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    ASSERT_TRUE(b.Claim(orphans.front()));
    const auto stored = b.Load("room-9");
    ASSERT_TRUE(stored);
    std::string error;
    const auto read = MatchRules::ReadSnapshot(stored->Text, &error);
    ASSERT_TRUE(read) << error;
    const auto later = MatchRules::Clock::time_point{} + 9h;
    const auto restored = MatchRules::RestoreMatch(*read, rule, {}, later, &error);
    ASSERT_TRUE(restored) << error;
    EXPECT_EQ(restored->History(), match.History());
    EXPECT_EQ(restored->SideToMove(), match.SideToMove());
    EXPECT_EQ(restored->LegalMoves(), match.LegalMoves());
    EXPECT_EQ(restored->Deadline() - later, match.Deadline() - (start + 29s));
}

}  // namespace
