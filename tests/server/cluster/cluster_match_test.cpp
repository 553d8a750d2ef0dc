// Two nodes behind one Redis and one PostgreSQL: players connected to different nodes find
// each other and play a refereed match whose stake moves through the shared wallet; Redis
// restarting under running matches.
#include "../realtime/realtime_fixture.h"
#include "match_rules/match.h"
#include "match_rules/referee/match_wire.h"
#include "rules/rules.h"
#include "server/redis/redis_connection.h"
#include "support/postgres/postgres_cluster.h"
#include "support/redis/redis_server.h"

namespace {

using namespace RealtimeTests;
using namespace std::chrono_literals;
using MatchRules::WireMove;

struct Player {
    Account Realtime;
    std::string Ticket;
};

Player SignIn(unsigned short port, const std::string& device) {
    Account account = LogIn(port, device);
    return {account, account.Ticket};
}

std::int64_t Balance(unsigned short port, const Player& player) {
    Reply wallet = Send(port, http::verb::get, "/v1/wallet", "", player.Ticket);
    return wallet.Status == 200 ? wallet.Body["balance"].get<std::int64_t>() : -1;
}

// What the game sends to search: join a room of this group and variant, or open one.
json Search(const std::string& group, const std::string& rule) {
    json search = JoinRandom(group, rule);
    search["createIfNone"] = {{"maxPlayers", 2},
                              {"properties", {{"GameRoomGroupId", group}, {"BoardSize", rule}}},
                              {"lobbyProperties", {"GameRoomGroupId", "BoardSize"}}};
    return search;
}

json Raise(int code, json content = nullptr) {
    return {{"op", "raiseEvent"}, {"code", code}, {"content", std::move(content)}};
}

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!redis.Available()) GTEST_SKIP() << redis.Reason();
        auto& postgres = TestSupport::PostgresCluster::Shared();
        if (!postgres.Available()) GTEST_SKIP() << postgres.Reason();
        const std::string database = postgres.NewDatabase();
        ASSERT_FALSE(database.empty());
        for (const char* id : {"a", "b"})
            nodes.push_back(std::make_unique<ServerProcess>(
                folders[nodes.size()].Path(),
                std::vector<std::string>{"--db", database, "--redis", redis.Uri(), "--node-id", id,
                                         "--realtime-rate", "100000", "--turn-seconds", "10"}));
    }
    unsigned short Port(int node) const { return nodes[node]->Port(); }

    // Each player searches on its own node, `first` before `second`; both get their seats,
    // the first (the room's master) draws Black for itself and starts the match.
    void StartMatch(RawClient& first, RawClient& second) {
        first.Send(Search("bench", "american"));
        ASSERT_TRUE(first.Expect("joinedRoom"));
        second.Send(Search("bench", "american"));
        auto joined = second.Expect("joinedRoom");
        ASSERT_TRUE(joined);
        EXPECT_EQ((*joined)["actorNumber"], 2);
        ASSERT_TRUE(first.Expect("playerEntered"));
        first.Send(Raise(103, MatchReferee::EncodeColourDraw({1, 0})));
        ASSERT_TRUE(second.Expect("event"));
        for (RawClient* client : {&first, &second}) {
            auto started = client->Expect("matchStarted");
            ASSERT_TRUE(started);
            EXPECT_EQ((*started)["stake"], 100);
        }
        first.Send(Raise(11));
        ASSERT_TRUE(second.Expect("event"));
        match.emplace(*Rules::Default().Find("american"), MatchRules::Settings{}, MatchRules::Clock::now());
    }
    // The side to move plays; the other must receive exactly that move.
    void Play(RawClient& black, RawClient& white, const WireMove& move) {
        RawClient& mover = match->SideToMove() == UnitType::Black ? black : white;
        RawClient& other = &mover == &black ? white : black;
        const std::string text = MatchReferee::EncodeMove(move);
        mover.Send(Raise(20, text));
        auto event = other.Expect("event");
        ASSERT_TRUE(event);
        EXPECT_EQ((*event)["content"], text);
        ASSERT_TRUE(match->Play(match->SideToMove(), move, MatchRules::Clock::now()).Accepted());
    }
    // The reply that leaves the other side the fewest moves, so a match ends soon.
    WireMove Quickest() const {
        const auto legal = match->LegalMoves();
        std::size_t best = 0, fewest = SIZE_MAX;
        for (std::size_t i = 0; i < legal.size(); ++i) {
            MatchRules::Match trial = *match;
            trial.Play(trial.SideToMove(), legal[i], MatchRules::Clock::now());
            const std::size_t replies = trial.Running() ? trial.LegalMoves().size() : 0;
            if (replies < fewest) best = i, fewest = replies;
        }
        return legal[best];
    }

    TestSupport::RedisServer redis;
    TempFolder folders[2];
    std::vector<std::unique_ptr<ServerProcess>> nodes;
    std::optional<MatchRules::Match> match;
};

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
    // Once both nodes listen again, the move is sent again and the match goes on.
    Redis::RedisConnection probe(*Redis::RedisAddress::Parse(redis.Uri(), nullptr));
    auto listening = [&] {
        auto counts = probe.Command({"PUBSUB", "NUMSUB", "draughts:node:a", "draughts:node:b"});
        return counts.elements.size() == 4 && counts.elements[1].integer == 1 && counts.elements[3].integer == 1;
    };
    for (int wait = 0; wait < 100 && !listening(); ++wait) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(listening());
    Play(onA, onB, Quickest());
    Play(onA, onB, Quickest());
}

}  // namespace
