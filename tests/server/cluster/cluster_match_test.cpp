// Two nodes behind one Redis and one PostgreSQL: players connected to different nodes find
// each other and play a refereed match whose stake moves through the shared wallet; Redis
// restarting under running matches.
#include "cluster_fixture.h"

namespace {

using namespace ClusterTests;

TEST_F(ClusterTest, PlayersOnDifferentNodesMeetAndTheRefereePaysTheWinnerFromTheSharedWallet) {
    Player black = SignIn(Port(0), "cluster-black"), white = SignIn(Port(1), "cluster-white");
    // The shared database: each account is known to both nodes.
    const std::int64_t blackBefore = Balance(Port(1), black), whiteBefore = Balance(Port(0), white);
    ASSERT_GT(blackBefore, 0);
    ASSERT_GT(whiteBefore, 0);
    RawClient onA{Port(0)}, onB{Port(1)};
    onA.Enter(black.Realtime);
    onB.Enter(white.Realtime);
    StartMatch(onA, onB);
    if (HasFatalFailure()) return;
    while (match->Running()) {
        Play(onA, onB, Quickest());
        if (HasFatalFailure()) return;
    }
    const bool blackWon = match->Outcome()->Winner == UnitType::Black;
    for (RawClient* client : {&onA, &onB}) {
        auto result = client->Expect("matchResult");
        ASSERT_TRUE(result);
        EXPECT_EQ((*result)["reason"], "noMovesLeft");
        EXPECT_EQ((*result)["winner"], blackWon ? 1 : 2);
        EXPECT_EQ((*result)["coinsMoved"], 100);
    }
    // Settled once, on the room's node, seen alike from both.
    for (int node : {0, 1}) {
        EXPECT_EQ(Balance(Port(node), black), blackBefore + (blackWon ? 50 : -50));
        EXPECT_EQ(Balance(Port(node), white), whiteBefore + (blackWon ? -50 : 50));
    }
}

TEST_F(ClusterTest, LeavingARoomOnAnotherNodeBringsThePlayerBackToItsOwnNodesSearch) {
    Player first = SignIn(Port(0), "cluster-first"), second = SignIn(Port(1), "cluster-second"),
           third = SignIn(Port(1), "cluster-third");
    RawClient onA{Port(0)}, onB{Port(1)}, alsoOnB{Port(1)};
    onA.Enter(first.Realtime);
    onB.Enter(second.Realtime);
    alsoOnB.Enter(third.Realtime);
    onA.Send(Search("bench", "international"));
    ASSERT_TRUE(onA.Expect("joinedRoom"));
    WaitOffered();
    onB.Send(Search("bench", "international"));
    ASSERT_TRUE(onB.Expect("joinedRoom"));
    onB.Send({{"op", "leaveRoom"}});
    ASSERT_TRUE(onB.Expect("leftRoom"));
    ASSERT_TRUE(onA.Expect("playerLeft"));
    // Back on its own node: a new search meets the player waiting there, not the old room.
    alsoOnB.Send(Search("bench", "brazilian"));
    ASSERT_TRUE(alsoOnB.Expect("joinedRoom"));
    onB.Send(Search("bench", "brazilian"));
    auto joined = onB.Expect("joinedRoom");
    ASSERT_TRUE(joined);
    EXPECT_EQ((*joined)["actorNumber"], 2);
    ASSERT_TRUE(alsoOnB.Expect("playerEntered"));
}

TEST_F(ClusterTest, RedisRestartingLeavesMatchesPlayingAndRelaysAgainOnceBack) {
    Player p[4] = {SignIn(Port(0), "r-1"), SignIn(Port(1), "r-2"), SignIn(Port(0), "r-3"), SignIn(Port(0), "r-4")};
    RawClient onA{Port(0)}, onB{Port(1)}, localBlack{Port(0)}, localWhite{Port(0)};
    onA.Enter(p[0].Realtime);
    onB.Enter(p[1].Realtime);
    localBlack.Enter(p[2].Realtime);
    localWhite.Enter(p[3].Realtime);
    StartMatch(onA, onB);
    if (HasFatalFailure()) return;
    Play(onA, onB, Quickest());
    std::optional<MatchRules::Match> crossNode = std::move(match);

    redis.Stop();
    // Redis down: a search stays on its node, so two players there still meet and play.
    StartMatch(localBlack, localWhite);
    if (HasFatalFailure()) return;
    Play(localBlack, localWhite, Quickest());
    Play(localBlack, localWhite, Quickest());
    // A move across nodes goes nowhere, and its sender is told so at once.
    // The room is on node a; White (on node b) is to move there.
    std::swap(match, crossNode);
    ASSERT_EQ(match->SideToMove(), UnitType::White);
    onB.Send(Raise(20, MatchReferee::EncodeMove(Quickest())));
    auto refused = onB.Expect("eventRefused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["reason"], "roomUnreachable");
    EXPECT_FALSE(onA.Expect("event", 300ms));

    ASSERT_TRUE(redis.Start());
    // Once both nodes listen again and write again (their heartbeats are back: a node's
    // writes wait a moment after a failure before they try Redis again), the move is sent
    // again and the match goes on.
    Redis::RedisConnection probe(*Redis::RedisAddress::Parse(redis.Uri(), nullptr));
    auto listening = [&] {
        auto counts = probe.Command({"PUBSUB", "NUMSUB", "draughts:node:a", "draughts:node:b"});
        auto beats = probe.Command({"EXISTS", "draughts:alive:a", "draughts:alive:b"});
        return counts.elements.size() == 4 && counts.elements[1].integer == 1 && counts.elements[3].integer == 1 &&
               beats.integer == 2;
    };
    for (int wait = 0; wait < 100 && !listening(); ++wait) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(listening());
    Play(onA, onB, Quickest());
    Play(onA, onB, Quickest());
}

}  // namespace
