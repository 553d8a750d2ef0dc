// The realtime service of the real draughts-server over loopback WebSockets: refusals,
// matchmaking, the master client, event relay, drops and resumption, hostile clients and a
// stalled reader.
#include "realtime_fixture.h"

namespace {

using namespace RealtimeTests;
using namespace std::chrono_literals;

class RealtimeServiceTest : public ::testing::Test {
protected:
    TempFolder folder;
    // A short resume window keeps the drop tests quick; a high rate lets the stalled-reader
    // test fill buffers fast (the flood test starts a server of its own).
    ServerProcess server{folder.Path(), {"--realtime-resume-seconds", "1", "--realtime-rate", "100000"}};
    int devices = 0;

    Account NewAccount() { return LogIn(server.Port(), "device-" + std::to_string(++devices)); }

    // The first client makes a two-seat room and the second (as this account) joins it; the
    // second's resume token comes back.
    void SeatWithResumeToken(RawClient& first, RawClient& second, const Account& account, std::string& token) {
        first.Enter(NewAccount());
        token = second.Enter(account);
        first.Send(TwoSeatRoom("1", "russian"));
        ASSERT_TRUE(first.Expect("joinedRoom"));
        second.Send(JoinRandom("1", "russian"));
        ASSERT_TRUE(second.Expect("joinedRoom"));
    }
    static json ResumeMessage(const Account& account, const std::string& token, std::uint64_t seen) {
        return {{"op", "resume"}, {"gameVersion", "1.0"}, {"userId", account.Id}, {"token", account.Token},
                {"resumeToken", token}, {"lastSequence", seen}};
    }

    // Two clients in one two-seat room: the first created it.
    void Pair(RawClient& first, RawClient& second, const std::string& group = "1", const std::string& rule = "russian") {
        first.Enter(NewAccount());
        second.Enter(NewAccount());
        first.Send(TwoSeatRoom(group, rule));
        ASSERT_TRUE(first.Expect("joinedRoom"));
        second.Send(JoinRandom(group, rule));
        ASSERT_TRUE(second.Expect("joinedRoom"));
        ASSERT_TRUE(first.Expect("playerEntered"));
    }
};

TEST_F(RealtimeServiceTest, ConnectionsAreRefusedWithAReasonForABadTokenAnotherVersionOrNoConnectFirst) {
    Account account = NewAccount();
    struct Case {
        const char* name;
        json hello;
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"wrong token", {{"op", "connect"}, {"gameVersion", "1.0"}, {"userId", account.Id}, {"token", "00ff"}}, "InvalidAuthentication"},
        {"token of another account", {{"op", "connect"}, {"gameVersion", "1.0"}, {"userId", NewAccount().Id}, {"token", account.Token}}, "InvalidAuthentication"},
        {"no token", {{"op", "connect"}, {"gameVersion", "1.0"}, {"userId", account.Id}}, "InvalidAuthentication"},
        {"other version", {{"op", "connect"}, {"gameVersion", "0.9"}, {"userId", account.Id}, {"token", account.Token}}, "InvalidGameVersion"},
        {"not connect first", {{"op", "joinRoom"}, {"name", "x"}}, "NotConnected"},
        {"unknown resume token", {{"op", "resume"}, {"gameVersion", "1.0"}, {"userId", account.Id}, {"token", account.Token}, {"resumeToken", "abc"}}, "ResumeFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(server.Port());
        client.Send(c.hello);
        auto refused = client.Expect("refused");
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["cause"], c.cause);
        EXPECT_FALSE((*refused)["message"].get<std::string>().empty());
        EXPECT_TRUE(client.WaitClosed());
    }
    // The right token still works after all that.
    RawClient good(server.Port());
    EXPECT_FALSE(good.Enter(account).empty());
}

TEST_F(RealtimeServiceTest, MatchmakingKeepsVariantsAndGroupsApartAndNeverFillsAFullRoom) {
    RawClient host(server.Port()), otherRule(server.Port()), otherGroup(server.Port()), guest(server.Port()),
        late(server.Port());
    for (RawClient* client : {&host, &otherRule, &otherGroup, &guest, &late}) client->Enter(NewAccount());
    host.Send(TwoSeatRoom("1", "russian"));
    auto created = host.Expect("joinedRoom");
    ASSERT_TRUE(created);
    EXPECT_TRUE((*created)["created"].get<bool>());
    const std::string room = (*created)["room"]["name"];

    // Lobby clients hear of the new room with its lobby-visible properties.
    auto update = late.Expect("roomListUpdate");
    ASSERT_TRUE(update);
    EXPECT_EQ((*update)["changed"][0]["name"], room);
    EXPECT_EQ((*update)["changed"][0]["properties"]["BoardSize"], "russian");

    otherRule.Send(JoinRandom("1", "pool"));
    otherGroup.Send(JoinRandom("2", "russian"));
    for (RawClient* client : {&otherRule, &otherGroup}) {
        auto failed = client->Expect("operationFailed");
        ASSERT_TRUE(failed);
        EXPECT_EQ((*failed)["error"], "NoRandomMatchFound");
        EXPECT_EQ((*failed)["operation"], "joinRandom");
    }
    guest.Send(JoinRandom("1", "russian"));
    auto joined = guest.Expect("joinedRoom");
    ASSERT_TRUE(joined);
    EXPECT_EQ((*joined)["room"]["name"], room);
    EXPECT_EQ((*joined)["actorNumber"], 2);
    EXPECT_EQ((*joined)["room"]["masterActorNumber"], 1);
    auto entered = host.Expect("playerEntered");
    ASSERT_TRUE(entered);
    EXPECT_EQ((*entered)["player"]["userId"], (*joined)["room"]["players"][1]["userId"]);

    late.Send(JoinRandom("1", "russian"));
    EXPECT_EQ((*late.Expect("operationFailed"))["error"], "NoRandomMatchFound");
    late.Send({{"op", "joinRoom"}, {"name", room}});
    EXPECT_EQ((*late.Expect("operationFailed"))["error"], "RoomFull");
}

TEST_F(RealtimeServiceTest, TwoSearchesAtOnceThatCreateWhenNothingMatchesMeetInOneRoom) {
    RawClient first(server.Port()), second(server.Port()), bad(server.Port());
    for (RawClient* client : {&first, &second, &bad}) client->Enter(NewAccount());
    json search = JoinRandom("1", "russian");
    search["createIfNone"] = TwoSeatRoom("1", "russian");
    search["createIfNone"].erase("op");
    // Sent together, before either has an answer: one creates, the other finds that room.
    first.Send(search);
    second.Send(search);
    auto a = first.Expect("joinedRoom");
    auto b = second.Expect("joinedRoom");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ((*a)["room"]["name"], (*b)["room"]["name"]);
    EXPECT_NE((*a)["created"].get<bool>(), (*b)["created"].get<bool>());
    EXPECT_EQ((*b)["room"]["maxPlayers"], 2);

    bad.SendText(R"({"op": "joinRandom", "createIfNone": "a room please"})");
    auto error = bad.Expect("error");
    ASSERT_TRUE(error);
    EXPECT_NE((*error)["message"].get<std::string>().find("createIfNone"), std::string::npos);
}

TEST_F(RealtimeServiceTest, EventsReachOnlyTheOtherParticipantsOfTheRoomInOrder) {
    RawClient a(server.Port()), b(server.Port()), c(server.Port()), d(server.Port());
    Pair(a, b);
    Pair(c, d);
    for (int i = 0; i < 50; ++i) a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "move " + std::to_string(i)}});
    a.Send({{"op", "raiseEvent"}, {"code", 21}, {"content", 7}});
    a.Send({{"op", "raiseEvent"}, {"code", 101}});
    for (int i = 0; i < 50; ++i) {
        auto event = b.Expect("event");
        ASSERT_TRUE(event) << i;
        EXPECT_EQ((*event)["content"], "move " + std::to_string(i));
        EXPECT_EQ((*event)["sender"], 1);
    }
    EXPECT_EQ((*b.Expect("event"))["content"], 7);
    auto last = b.Expect("event");
    EXPECT_EQ((*last)["code"], 101);
    EXPECT_TRUE((*last)["content"].is_null());
    for (RawClient* other : {&a, &c, &d}) {
        for (const json& message : other->Drain(200ms)) EXPECT_NE(message["type"], "event") << message.dump();
    }
}

TEST_F(RealtimeServiceTest, TheMasterRolePassesWhenTheMasterLeavesAndTheLastOneRemovesTheRoom) {
    RawClient a(server.Port()), b(server.Port()), watcher(server.Port());
    watcher.Enter(NewAccount());
    Pair(a, b);
    ASSERT_TRUE(watcher.Expect("roomListUpdate"));  // it has heard of the room
    a.Send({{"op", "leaveRoom"}});
    EXPECT_TRUE(a.Expect("leftRoom"));
    EXPECT_TRUE(a.Expect("joinedLobby"));
    auto left = b.Expect("playerLeft");
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["actorNumber"], 1);
    auto master = b.Expect("masterSwitched");
    ASSERT_TRUE(master);
    EXPECT_EQ((*master)["actorNumber"], 2);
    b.Send({{"op", "setRoomOpen"}, {"isOpen", false}});  // the new master may close it
    EXPECT_TRUE(b.Expect("roomOpenChanged"));
    b.Send({{"op", "leaveRoom"}});
    ASSERT_TRUE(b.Expect("leftRoom"));
    // The watcher hears, within a lobby beat, that the room is no longer listed.
    bool removed = false;
    for (const json& message : watcher.Drain(1500ms))
        if (message["type"] == "roomListUpdate" && !message["removed"].empty()) removed = true;
    EXPECT_TRUE(removed);
}

TEST_F(RealtimeServiceTest, AConnectionLostForLongerThanTheWindowLeavesItsRoom) {
    RawClient a(server.Port()), b(server.Port()), c(server.Port()), d(server.Port());
    Pair(a, b);
    Pair(c, d);
    b.Break();
    EXPECT_FALSE(a.Expect("playerLeft", 500ms));  // kept for a resumption at first
    auto left = a.Expect("playerLeft", 3000ms);
    ASSERT_TRUE(left);
    EXPECT_EQ((*left)["actorNumber"], 2);
    auto master = a.Expect("masterSwitched", 100ms);
    EXPECT_FALSE(master);  // a was master all along

    // A close frame is a goodbye: the others are told at once.
    d.CloseCleanly();
    EXPECT_TRUE(c.Expect("playerLeft", 500ms));
}

TEST_F(RealtimeServiceTest, AResumptionWithinTheWindowKeepsTheSeatAndDeliversEveryMissedEventInOrder) {
    RawClient a(server.Port());
    Account bob = NewAccount();
    auto b = std::make_unique<RawClient>(server.Port());
    std::string token;
    ASSERT_NO_FATAL_FAILURE(SeatWithResumeToken(a, *b, bob, token));
    a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "before"}});
    ASSERT_TRUE(b->Expect("event"));
    const std::uint64_t seen = b->LastSequence();
    b->Break();

    std::this_thread::sleep_for(100ms);
    for (int i = 0; i < 5; ++i) a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "missed " + std::to_string(i)}});
    std::this_thread::sleep_for(200ms);

    b = std::make_unique<RawClient>(server.Port());
    b->Send(ResumeMessage(bob, token, seen));
    auto resumed = b->Expect("resumed");
    ASSERT_TRUE(resumed);
    EXPECT_EQ((*resumed)["requestsReceived"], 1);  // its joinRandom
    for (int i = 0; i < 5; ++i) {
        auto event = b->Expect("event");
        ASSERT_TRUE(event) << i;
        EXPECT_EQ((*event)["content"], "missed " + std::to_string(i));
        EXPECT_EQ((*event)["seq"], seen + 1 + static_cast<std::uint64_t>(i));
    }
    // Same seat, same actor number; the other side never saw it leave.
    b->Send({{"op", "raiseEvent"}, {"code", 22}});
    auto back = a.Expect("event");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["sender"], 2);
    std::this_thread::sleep_for(1200ms);  // past the window: nothing happens now
    for (const json& message : a.Drain(100ms)) EXPECT_NE(message["type"], "playerLeft");
}

TEST_F(RealtimeServiceTest, AResumptionAfterTheWindowIsRefusedAndTheOthersWereToldItLeft) {
    RawClient a(server.Port());
    Account bob = NewAccount();
    auto b = std::make_unique<RawClient>(server.Port());
    std::string token;
    ASSERT_NO_FATAL_FAILURE(SeatWithResumeToken(a, *b, bob, token));
    const std::uint64_t seen = b->LastSequence();
    b->Break();
    ASSERT_TRUE(a.Expect("playerLeft", 3000ms));
    b = std::make_unique<RawClient>(server.Port());
    b->Send(ResumeMessage(bob, token, seen));
    auto refused = b->Expect("refused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["cause"], "ResumeFailed");
}

TEST_F(RealtimeServiceTest, MalformedMessagesGetAnErrorEachAndRepeatedOnesADisconnectWhileOtherRoomsGoOn) {
    RawClient bad(server.Port()), a(server.Port()), b(server.Port());
    Pair(a, b);
    bad.Enter(NewAccount());
    const std::vector<std::string> junk = {
        "not json",
        R"(["an", "array"])",
        R"({"op": "teleport"})",
        R"({"op": "raiseEvent", "code": 300})",
        R"({"op": "createRoom", "maxPlayers": "two"})",
    };
    for (std::size_t i = 0; i < junk.size(); ++i) {
        SCOPED_TRACE(junk[i]);
        bad.SendText(junk[i]);
        if (i + 1 < junk.size()) {
            auto error = bad.Expect("error");
            ASSERT_TRUE(error);
            EXPECT_FALSE((*error)["message"].get<std::string>().empty());
        }
    }
    auto refused = bad.Expect("refused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["cause"], "TooManyBadMessages");
    EXPECT_TRUE(bad.WaitClosed());

    a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "still here"}});
    auto event = b.Expect("event");
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["content"], "still here");
}

TEST_F(RealtimeServiceTest, AnEventUpToTheLimitArrivesWholeAnOversizedOneIsRefusedAndAnOversizedFrameCloses) {
    RawClient a(server.Port()), b(server.Port());
    Pair(a, b);
    // Many times the server's read piece, so it is put together from several reads.
    std::string large;
    for (int i = 0; large.size() < 8000; ++i) large += std::to_string(i) + ",";
    a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", large}});
    auto relayed = b.Expect("event");
    ASSERT_TRUE(relayed);
    EXPECT_EQ((*relayed)["content"], large);

    a.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", std::string(9000, 'x')}});
    auto failed = a.Expect("operationFailed");
    ASSERT_TRUE(failed);
    EXPECT_EQ((*failed)["error"], "InvalidArgument");
    EXPECT_FALSE(b.Expect("event", 200ms));

    b.SendText(std::string(70 * 1024, ' '));
    EXPECT_TRUE(b.WaitClosed());
}

TEST_F(RealtimeServiceTest, AStalledReaderIsCutOffWithoutHoldingUpItsRoomOrAnyOther) {
    RawClient sender(server.Port()), c(server.Port()), d(server.Port());
    auto stalled = std::make_unique<RawClient>(server.Port(), 4096, false);
    // The stalled client cannot read its own answers: drive it blind.
    sender.Enter(NewAccount());
    Account quiet = NewAccount();
    stalled->Connect(quiet);
    sender.Send(TwoSeatRoom("1", "russian"));
    ASSERT_TRUE(sender.Expect("joinedRoom"));
    std::this_thread::sleep_for(100ms);
    stalled->Send(JoinRandom("1", "russian"));
    ASSERT_TRUE(sender.Expect("playerEntered"));
    Pair(c, d);

    // About 10 MB at the reader that never reads: far beyond its queue and socket buffers.
    const std::string bulk(8000, 'm');
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 1300; ++i) sender.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", bulk}});
    // Meanwhile another room is served at once.
    c.Send({{"op", "raiseEvent"}, {"code", 20}, {"content", "ping"}});
    auto ping = d.Expect("event", 1000ms);
    ASSERT_TRUE(ping);
    EXPECT_EQ((*ping)["content"], "ping");
    // The sender's own room goes on: it is told the stalled one left (cut off, then its
    // seat's window ran out), well before the flood could have been read.
    auto left = sender.Expect("playerLeft", 10000ms);
    ASSERT_TRUE(left);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    sender.Send({{"op", "raiseEvent"}, {"code", 21}, {"content", 1}});
    sender.Send({{"op", "findFriends"}, {"userIds", {quiet.Id}}});
    // Answered after the rest of the sender's flood, which a sanitizer build on a busy
    // machine may still be reading: what counts here is the answer, not its speed.
    auto friends = sender.Expect("friendList", 15000ms);
    ASSERT_TRUE(friends);
    EXPECT_FALSE((*friends)["friends"][0]["isOnline"].get<bool>());
}

TEST(RealtimeServiceFlood, AClientOverTheRateLimitGetsErrorsAndThenADisconnect) {
    TempFolder folder;
    ServerProcess server(folder.Path(), {"--realtime-rate", "20"});
    Account flooder = LogIn(server.Port(), "flooder");
    Account calm = LogIn(server.Port(), "calm");
    RawClient flood(server.Port()), other(server.Port());
    flood.Enter(flooder);
    other.Enter(calm);
    for (int i = 0; i < 200; ++i) flood.Send({{"op", "findFriends"}, {"userIds", {calm.Id}}});
    auto error = flood.Expect("error");
    ASSERT_TRUE(error);
    EXPECT_NE((*error)["message"].get<std::string>().find("rate limit"), std::string::npos);
    auto refused = flood.Expect("refused");
    ASSERT_TRUE(refused);
    EXPECT_EQ((*refused)["cause"], "TooManyBadMessages");
    EXPECT_TRUE(flood.WaitClosed());
    // Within the burst the first ones were answered.
    other.Send({{"op", "findFriends"}, {"userIds", {flooder.Id}}});
    EXPECT_TRUE(other.Expect("friendList"));
}

}  // namespace
