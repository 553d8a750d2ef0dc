// A refereed match outlives its node: the room's node is killed (SIGKILL) or stopped
// (SIGTERM) mid-match, the other node takes the room over from the record in Redis, the
// player of the lost node resumes there with its old resume token, and the match plays on
// to its result with the stake held once and paid once.
#include "cluster_fixture.h"
#include "match_rules/match_snapshot.h"
#include "server/storage/postgres_connection.h"

namespace {

using namespace ClusterTests;
using namespace std::chrono_literals;

json ResumeOf(const Player& player, const std::string& token, std::uint64_t lastSequence) {
    return {{"op", "resume"},
            {"gameVersion", "1.0"},
            {"userId", player.Realtime.Id},
            {"resumeToken", token},
            {"lastSequence", lastSequence}};
}

class TakeoverTest : public ClusterTest {
protected:
    // The ledger's rows of the match by cause.
    std::map<std::string, int> LedgerOf(const std::string& match) const {
        Server::PostgresConnection db(database);
        auto rows = db.Run("SELECT cause, COUNT(*) FROM ledger WHERE reference = $1 GROUP BY cause", {match});
        std::map<std::string, int> causes;
        for (int r = 0; r < rows.Rows(); ++r) causes[rows.Text(r, 0)] = static_cast<int>(rows.Integer(r, 1));
        return causes;
    }
    // The room's record in Redis, read as the next node would.
    std::optional<MatchRules::Snapshot> StoredSnapshot() {
        Redis::RedisConnection probe(*Redis::RedisAddress::Parse(redis.Uri(), nullptr));
        auto home = probe.Command({"HKEYS", "draughts:room-home"});
        if (home.elements.size() != 1) return std::nullopt;
        auto text = probe.Command({"HGET", "draughts:snapshot:" + home.elements[0].text, "text"});
        return MatchRules::ReadSnapshot(text.text);
    }
    // The test's own model of the match (what both players were told) as a snapshot.
    MatchRules::Snapshot Model() const {
        MatchRules::Snapshot model;
        MatchRules::TakeMatch(model, *match, MatchRules::Clock::now());
        return model;
    }

    // Black plays on node a, White on node b; the room is a's. After four plies node a goes
    // (`end` kills or stops it) with Black to move, Black resumes on b at once, and the match
    // plays on there to its end. `frozen`: from the loss to the first move accepted on b.
    void PlayThroughTheLossOfNodeA(const std::function<void(RawClient& onA)>& end,
                                   std::chrono::milliseconds& frozen) {
        Player black = SignIn(Port(0), "takeover-black"), white = SignIn(Port(1), "takeover-white");
        const std::int64_t blackBefore = Balance(Port(1), black), whiteBefore = Balance(Port(1), white);
        auto onA = std::make_unique<RawClient>(Port(0));
        RawClient onB{Port(1)};
        const std::string token = onA->Enter(black.Realtime);
        onB.Enter(white.Realtime);
        StartMatch(*onA, onB);
        if (HasFatalFailure()) return;
        for (int ply = 0; ply < 4; ++ply) Play(*onA, onB, Quickest());
        if (HasFatalFailure()) return;
        ASSERT_EQ(match->SideToMove(), UnitType::Black);
        // Every move both players saw is in the record before node a goes.
        auto before = StoredSnapshot();
        ASSERT_TRUE(before);
        EXPECT_EQ(before->History, Model().History);

        const std::uint64_t seen = onA->LastSequence();
        const auto lost = std::chrono::steady_clock::now();
        end(*onA);
        onA.reset();
        RawClient again{Port(1)};
        again.Send(ResumeOf(black, token, seen));
        auto resumed = again.Expect("resumed", 5000ms);
        ASSERT_TRUE(resumed) << "no resumption on node b";
        // The restored referee stands where both players' notices left the board.
        auto after = StoredSnapshot();
        ASSERT_TRUE(after);
        const MatchRules::Snapshot model = Model();
        EXPECT_EQ(after->Board, model.Board);
        EXPECT_EQ(after->History, model.History);
        EXPECT_EQ(after->ToMove, UnitType::Black);
        EXPECT_EQ(after->Stakes, MatchRules::StakeState::Held);

        Play(again, onB, Quickest());
        if (HasFatalFailure()) return;
        frozen = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lost);
        std::printf("frozen from the loss of node a to the first move on node b: %lld ms\n",
                    static_cast<long long>(frozen.count()));
        while (match->Running()) {
            Play(again, onB, Quickest());
            if (HasFatalFailure()) return;
        }
        const bool blackWon = match->Outcome()->Winner == UnitType::Black;
        for (RawClient* client : {&again, &onB}) {
            auto result = client->Expect("matchResult");
            ASSERT_TRUE(result);
            EXPECT_EQ((*result)["matchId"], matchId);
            EXPECT_EQ((*result)["winner"], blackWon ? 1 : 2);
            EXPECT_EQ((*result)["coinsMoved"], 100);
        }
        // Held once (a half from each), paid once, nothing refunded.
        EXPECT_EQ(LedgerOf(matchId), (std::map<std::string, int>{{"match_stake", 2}, {"match_win", 1}}));
        EXPECT_EQ(Balance(Port(1), black), blackBefore + (blackWon ? 50 : -50));
        EXPECT_EQ(Balance(Port(1), white), whiteBefore + (blackWon ? -50 : 50));
    }
};

TEST_F(TakeoverTest, AMatchWhoseNodeIsKilledGoesOnOnTheOtherNodeAndIsPaidOnce) {
    std::chrono::milliseconds frozen{0};
    PlayThroughTheLossOfNodeA([&](RawClient&) { nodes[0]->Kill(); }, frozen);
}

TEST_F(TakeoverTest, ANodeStoppedOnPurposeHandsItsMatchOverAndTellsItsPlayersToResume) {
    std::chrono::milliseconds frozen{0};
    PlayThroughTheLossOfNodeA(
        [&](RawClient& onA) {
            EXPECT_EQ(nodes[0]->Stop(), 0);
            // Told to come back (1012, no refusal), not that its session is over.
            ASSERT_TRUE(onA.WaitClosed());
            EXPECT_EQ(onA.CloseCode(), 1012);
            EXPECT_FALSE(onA.Expect("refused", std::chrono::milliseconds(0)));
        },
        frozen);
    // Handed over: the other node did not wait for the stopped node's heartbeat to lapse
    // (a second at the default beat).
    EXPECT_LT(frozen, std::chrono::milliseconds(600));
}

// A node alone in its cluster, killed and started again under its own id before anyone took
// its room: it goes on with the room itself, both players resume there, and the stake is
// still paid once.
TEST_F(TakeoverTest, ANodeBackUnderItsOwnIdGoesOnWithTheMatchItLeft) {
    EXPECT_EQ(nodes[1]->Stop(), 0);
    Player black = SignIn(Port(0), "again-black"), white = SignIn(Port(0), "again-white");
    std::string tokens[2];
    std::uint64_t seen[2];
    {
        RawClient first{Port(0)}, second{Port(0)};
        tokens[0] = first.Enter(black.Realtime);
        tokens[1] = second.Enter(white.Realtime);
        StartMatch(first, second);
        if (HasFatalFailure()) return;
        for (int ply = 0; ply < 3; ++ply) Play(first, second, Quickest());
        if (HasFatalFailure()) return;
        seen[0] = first.LastSequence();
        seen[1] = second.LastSequence();
        nodes[0]->Kill();
    }
    nodes[0] = StartNode("a", folders[0]);
    RawClient first{Port(0)}, second{Port(0)};
    first.Send(ResumeOf(black, tokens[0], seen[0]));
    second.Send(ResumeOf(white, tokens[1], seen[1]));
    ASSERT_TRUE(first.Expect("resumed"));
    ASSERT_TRUE(second.Expect("resumed"));
    while (match->Running()) {
        Play(first, second, Quickest());
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(first.Expect("matchResult"));
    EXPECT_EQ(LedgerOf(matchId), (std::map<std::string, int>{{"match_stake", 2}, {"match_win", 1}}));
}

}  // namespace
