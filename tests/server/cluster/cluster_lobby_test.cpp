// Two nodes behind one Redis and one PostgreSQL show one lobby: a room of either node is
// listed on both with its players, joined by name from the other, and gone from the lists
// once its node dies; an account connecting to the second node puts its session on the
// first out and keeps its seat.
#include "../realtime/refereed_play.h"
#include "rules/rules.h"
#include "support/postgres/postgres_cluster.h"
#include "support/redis/redis_server.h"

namespace {

using namespace RealtimeTests;
using namespace std::chrono_literals;

// The rooms of a room list by name.
std::map<std::string, json> ByName(const json& rooms) {
    std::map<std::string, json> named;
    for (const json& room : rooms) named[room["name"]] = room;
    return named;
}

class ClusterLobbyTest : public ::testing::Test {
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
                                         "--realtime-rate", "100000"}));
    }
    unsigned short Port(int node) const { return nodes[node]->Port(); }

    // A fresh connection's room list on the node, once it holds the room (or the time is up).
    json ListHolding(int node, const Account& account, const std::string& room) {
        json rooms;
        for (auto end = std::chrono::steady_clock::now() + 6s; std::chrono::steady_clock::now() < end;) {
            RawClient client{Port(node)};
            client.Connect(account);
            auto list = client.Expect("roomList");
            if (!list) return json();
            rooms = (*list)["rooms"];
            if (ByName(rooms).count(room)) return rooms;
            std::this_thread::sleep_for(200ms);
        }
        return rooms;
    }
    // The room's entry in the lobby's updates once it shows this many players; null when not
    // within the time.
    static json UpdateShowing(RawClient& watcher, const std::string& room, int players,
                              std::chrono::milliseconds within = 6000ms) {
        for (auto end = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < end;) {
            auto update = watcher.Expect("roomListUpdate", 500ms);
            if (!update) continue;
            auto changed = ByName((*update)["changed"]);
            if (changed.count(room) && changed[room]["playerCount"] == players) return changed[room];
        }
        return json();
    }

    TestSupport::RedisServer redis;
    TempFolder folders[2];
    std::vector<std::unique_ptr<ServerProcess>> nodes;
};

TEST_F(ClusterLobbyTest, ARoomOnOneNodeIsListedOnBothJoinedByNameFromTheOtherAndPlayed) {
    const Account host = LogIn(Port(0), "lobby-host"), guest = LogIn(Port(1), "lobby-guest"),
                  late = LogIn(Port(1), "lobby-late"), watching = LogIn(Port(1), "lobby-watch"),
                  other = LogIn(Port(1), "lobby-other");
    RawClient watcher{Port(1)}, onA{Port(0)}, onB{Port(1)}, lateOnB{Port(1)}, otherOnB{Port(1)};
    watcher.Enter(watching);
    onA.Enter(host);
    onA.Send(TwoSeatRoom("bench", "american"));
    auto created = onA.Expect("joinedRoom");
    ASSERT_TRUE(created);
    const std::string room = (*created)["room"]["name"];

    // Listed on B with its player and lobby properties, to a watcher and to a newcomer.
    json listed = UpdateShowing(watcher, room, 1);
    ASSERT_FALSE(listed.is_null()) << "node b never listed node a's room";
    EXPECT_EQ(listed["maxPlayers"], 2);
    EXPECT_EQ(listed["properties"], (json{{"GameRoomGroupId", "bench"}, {"BoardSize", "american"}}));
    // A room of B's own: both nodes then show the same list, in the same order, so the
    // waiting counts the game takes from it agree.
    otherOnB.Enter(other);
    otherOnB.Send(TwoSeatRoom("bench", "czech"));
    auto own = otherOnB.Expect("joinedRoom");
    ASSERT_TRUE(own);
    const std::string roomOnB = (*own)["room"]["name"];
    json onBoth[2];
    for (int node : {0, 1}) {
        onBoth[node] = ListHolding(node, late, roomOnB);
        ASSERT_TRUE(ByName(onBoth[node]).count(room)) << "node " << node;
    }
    EXPECT_EQ(onBoth[0], onBoth[1]);

    // Joined by name from B; the room's own rules seat the player and the match is played.
    onB.Enter(guest);
    onB.Send({{"op", "joinRoom"}, {"name", room}});
    auto joined = onB.Expect("joinedRoom");
    ASSERT_TRUE(joined);
    EXPECT_EQ((*joined)["actorNumber"], 2);
    EXPECT_EQ((*joined)["room"]["players"].size(), 2u);
    ASSERT_TRUE(onA.Expect("playerEntered"));
    onA.Send(Raise(103, MatchReferee::EncodeColourDraw({1, 0})));
    ASSERT_TRUE(onB.Expect("event"));
    for (RawClient* client : {&onA, &onB}) ASSERT_TRUE(client->Expect("matchStarted"));
    onA.Send(Raise(11));
    ASSERT_TRUE(onB.Expect("event"));
    MatchRules::Match match(*Rules::Default().Find("american"), MatchRules::Settings{}, MatchRules::Clock::now());
    const std::string move = MatchReferee::EncodeMove(match.LegalMoves().front());
    onA.Send(Raise(20, move));
    auto relayed = onB.Expect("event");
    ASSERT_TRUE(relayed);
    EXPECT_EQ((*relayed)["content"], move);
    EXPECT_FALSE(UpdateShowing(watcher, room, 2).is_null());
    // Seated there, the player gets none of its own node's lobby updates.
    for (const json& message : onB.Drain(1500ms)) EXPECT_NE(message["type"], "roomListUpdate");

    // A full room of the other node refuses with the room's own reason.
    lateOnB.Enter(late);
    lateOnB.Send({{"op", "joinRoom"}, {"name", room}});
    auto refused = lateOnB.Expect("operationFailed");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["operation"], "join");
    EXPECT_EQ((*refused)["error"], "RoomFull");

    // Leaving it brings the player back into its own node's lobby, with its list.
    onB.Send({{"op", "leaveRoom"}});
    ASSERT_TRUE(onB.Expect("leftRoom"));
    ASSERT_TRUE(onB.Expect("joinedLobby"));
    auto back = onB.Expect("roomList");
    ASSERT_TRUE(back);
    EXPECT_TRUE(ByName((*back)["rooms"]).count(roomOnB));
}

TEST_F(ClusterLobbyTest, ADeadNodesRoomsLeaveTheOtherNodesListWithinItsHeartbeat) {
    const Account host = LogIn(Port(0), "dead-host"), watching = LogIn(Port(1), "dead-watch");
    RawClient watcher{Port(1)}, onA{Port(0)};
    watcher.Enter(watching);
    onA.Enter(host);
    onA.Send(TwoSeatRoom("bench", "international"));
    auto created = onA.Expect("joinedRoom");
    ASSERT_TRUE(created);
    const std::string room = (*created)["room"]["name"];
    ASSERT_FALSE(UpdateShowing(watcher, room, 1).is_null());

    nodes[0]->Kill();
    const auto killed = std::chrono::steady_clock::now();
    bool removed = false;
    while (!removed && std::chrono::steady_clock::now() - killed < 8s) {
        auto update = watcher.Expect("roomListUpdate", 500ms);
        if (!update) continue;
        for (const json& name : (*update)["removed"]) removed = removed || name == room;
    }
    ASSERT_TRUE(removed);
    // The heartbeat lapses after four beats (1 s); the next beat of the lobby passes that on.
    EXPECT_LT(std::chrono::steady_clock::now() - killed, 4s);
}

TEST_F(ClusterLobbyTest, AConnectOnTheOtherNodeReplacesTheSessionAndTakesItsSeatAlong) {
    const Account moving = LogIn(Port(0), "moving"), staying = LogIn(Port(0), "staying"),
                  idle = LogIn(Port(0), "idle");
    RawClient first{Port(0)}, opponent{Port(0)}, idleOnA{Port(0)};
    first.Enter(moving);
    opponent.Enter(staying);
    idleOnA.Enter(idle);
    first.Send({{"op", "createRoom"}, {"name", "moving-room"}, {"maxPlayers", 2}});
    ASSERT_TRUE(first.Expect("joinedRoom"));
    opponent.Send({{"op", "joinRoom"}, {"name", "moving-room"}});
    ASSERT_TRUE(opponent.Expect("joinedRoom"));
    ASSERT_TRUE(first.Expect("playerEntered"));

    // An account in the lobby only: its old session is simply put out.
    RawClient idleOnB{Port(1)};
    idleOnB.Enter(idle);
    auto putOut = idleOnA.Expect("refused");
    ASSERT_TRUE(putOut);
    EXPECT_EQ((*putOut)["cause"], "SessionReplaced");
    EXPECT_TRUE(idleOnA.WaitClosed());

    RawClient second{Port(1)};
    second.Connect(moving);
    ASSERT_TRUE(second.Expect("welcome"));
    auto replaced = first.Expect("refused");
    ASSERT_TRUE(replaced);
    EXPECT_EQ((*replaced)["cause"], "SessionReplaced");
    EXPECT_TRUE(first.WaitClosed());
    // The seat, then events both ways through it; the opponent sees nothing of the move.
    auto seatWorks = [&](RawClient& client, const std::string& text) {
        auto seat = client.Expect("joinedRoom");
        ASSERT_TRUE(seat);
        EXPECT_EQ((*seat)["room"]["name"], "moving-room");
        EXPECT_EQ((*seat)["actorNumber"], 1);
        EXPECT_EQ((*seat)["created"], false);
        EXPECT_EQ((*seat)["room"]["players"].size(), 2u);
        client.Send(Raise(7, text));
        auto event = opponent.Expect("event");
        ASSERT_TRUE(event);
        EXPECT_EQ((*event)["content"], text);
        EXPECT_EQ((*event)["sender"], 1);
        opponent.Send(Raise(8, "back to " + text));
        auto answer = client.Expect("event");
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["content"], "back to " + text);
        for (const json& message : opponent.Drain(300ms)) {
            EXPECT_NE(message["type"], "playerLeft");
            EXPECT_NE(message["type"], "playerEntered");
        }
    };
    seatWorks(second, "from b");
    if (HasFatalFailure()) return;
    // Again on the same node, the seat still on the other: that node hands it on once more.
    RawClient third{Port(1)};
    third.Connect(moving);
    ASSERT_TRUE(third.Expect("welcome"));
    auto again = second.Expect("refused");
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["cause"], "SessionReplaced");
    seatWorks(third, "from b again");
    if (HasFatalFailure()) return;
    // Back on the room's own node: the session takes the seat there itself.
    RawClient fourth{Port(0)};
    fourth.Connect(moving);
    ASSERT_TRUE(fourth.Expect("welcome"));
    auto home = third.Expect("refused");
    ASSERT_TRUE(home);
    EXPECT_EQ((*home)["cause"], "SessionReplaced");
    seatWorks(fourth, "from a");
}

}  // namespace
