#pragma once
// Two (or more) draughts-server nodes sharing a throw-away Redis and PostgreSQL, and the
// steps of a refereed match between players on different nodes.
#include "../realtime/refereed_play.h"
#include "rules/rules.h"
#include "server/redis/redis_connection.h"
#include "support/postgres/postgres_cluster.h"
#include "support/redis/redis_server.h"

namespace ClusterTests {


using namespace RealtimeTests;
using namespace std::chrono_literals;
using MatchRules::WireMove;

struct Player {
    Account Realtime;
    std::string Ticket;
};

inline Player SignIn(unsigned short port, const std::string& device) {
    Account account = LogIn(port, device);
    return {account, account.Ticket};
}

inline std::int64_t Balance(unsigned short port, const Player& player) {
    Reply wallet = Send(port, http::verb::get, "/v1/wallet", "", player.Ticket);
    return wallet.Status == 200 ? wallet.Body["balance"].get<std::int64_t>() : -1;
}

// What the game sends to search: join a room of this group and variant, or open one.
inline json Search(const std::string& group, const std::string& rule) {
    json search = JoinRandom(group, rule);
    search["createIfNone"] = {{"maxPlayers", 2},
                              {"properties", {{"GameRoomGroupId", group}, {"BoardSize", rule}}},
                              {"lobbyProperties", {"GameRoomGroupId", "BoardSize"}}};
    return search;
}

class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!redis.Available()) GTEST_SKIP() << redis.Reason();
        auto& postgres = TestSupport::PostgresCluster::Shared();
        if (!postgres.Available()) GTEST_SKIP() << postgres.Reason();
        database = postgres.NewDatabase();
        ASSERT_FALSE(database.empty());
        for (const char* id : {"a", "b"}) nodes.push_back(StartNode(id, folders[nodes.size()]));
    }
    std::unique_ptr<ServerProcess> StartNode(const std::string& id, const TempFolder& folder) {
        return std::make_unique<ServerProcess>(
            folder.Path(), std::vector<std::string>{"--db", database, "--redis", redis.Uri(), "--node-id", id,
                                                    "--realtime-rate", "100000", "--turn-seconds", "10"});
    }
    unsigned short Port(int node) const { return nodes[node]->Port(); }
    // A room opened by a search is offered to the other nodes through the node's pipe: the
    // next search may only find it once Redis has it (not at all while Redis is down).
    void WaitOffered() {
        const char* count =
            "local n = 0 for _, k in ipairs(redis.call('KEYS', 'draughts:waiting:*')) do "
            "n = n + redis.call('LLEN', k) end return n";
        try {
            Redis::RedisConnection probe(*Redis::RedisAddress::Parse(redis.Uri(), nullptr));
            for (int wait = 0; wait < 100 && probe.Command({"EVAL", count, "0"}).integer == 0; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } catch (const std::exception&) {
        }
    }

    // Each player searches on its own node, `first` before `second`; both get their seats,
    // the first (the room's master) draws Black for itself and starts the match.
    void StartMatch(RawClient& first, RawClient& second) {
        first.Send(Search("bench", "american"));
        ASSERT_TRUE(first.Expect("joinedRoom"));
        WaitOffered();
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
            matchId = (*started)["matchId"];
        }
        first.Send(Raise(11));
        ASSERT_TRUE(second.Expect("event"));
        match.emplace(*Rules::Default().Find("american"), MatchRules::Settings{}, MatchRules::Clock::now());
    }
    void Play(RawClient& black, RawClient& white, const WireMove& move) { PlayRefereed(*match, black, white, move); }
    WireMove Quickest() const { return QuickestMove(*match); }

    std::string database;
    std::string matchId;  // the last match started
    TestSupport::RedisServer redis;
    TempFolder folders[2];
    std::vector<std::unique_ptr<ServerProcess>> nodes;
    std::optional<MatchRules::Match> match;
};

}  // namespace ClusterTests
