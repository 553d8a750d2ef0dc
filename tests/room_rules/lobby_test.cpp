// The room rules: matchmaking, the lobby list, the master client, event relay, properties,
// friends, drops and resumption.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "room_rules/lobby.h"

namespace {

using namespace RoomRules;
using namespace std::chrono_literals;

// A lobby with a mailbox per client: every delivery lands in its addressee's box.
class LobbyTest : public ::testing::Test {
protected:
    LobbyTest() : LobbyTest(TestLimits()) {}
    explicit LobbyTest(const Limits& limits) : lobby(limits) {}

    Lobby lobby;
    std::map<ClientId, std::vector<Delivery>> boxes;
    Clock::time_point now = Clock::time_point{} + 1h;

    static Limits TestLimits() {
        Limits limits;
        limits.ResumeWindow = 20s;
        limits.BacklogKept = 8;
        return limits;
    }

    void Take(const Deliveries& deliveries) {
        for (const Delivery& delivery : deliveries) boxes[delivery.To].push_back(delivery);
    }
    void Connect(ClientId id, const std::string& user = "") {
        Take(lobby.Connect(id, user.empty() ? "user" + std::to_string(id) : user,
                           "nick" + std::to_string(id)));
    }
    template <class T>
    std::vector<T> Got(ClientId id) const {
        std::vector<T> found;
        auto box = boxes.find(id);
        if (box == boxes.end()) return found;
        for (const Delivery& delivery : box->second)
            if (const T* notice = std::get_if<T>(&delivery.Message)) found.push_back(*notice);
        return found;
    }
    void Clear() { boxes.clear(); }

    static RoomOptions Options(const std::string& group, const std::string& rule, int max = 2) {
        RoomOptions options;
        options.MaxPlayers = max;
        options.CustomProperties = {{"GameRoomGroupId", group}, {"BoardSize", rule}};
        options.LobbyProperties = {"GameRoomGroupId", "BoardSize"};
        return options;
    }
    std::string RoomOf(ClientId id) const {
        auto joined = Got<JoinedRoom>(id);
        return joined.empty() ? std::string() : joined.back().Room.Name;
    }
};

TEST_F(LobbyTest, ConnectingWelcomesWithAResumeTokenAndEntersTheLobbyWithTheRoomList) {
    Connect(1);
    Take(lobby.Create(1, "", Options("g1", "russian")));
    Connect(2);
    ASSERT_EQ(Got<Welcome>(2).size(), 1u);
    EXPECT_EQ(Got<Welcome>(2)[0].UserId, "user2");
    EXPECT_EQ(Got<Welcome>(2)[0].ResumeToken.size(), 32u);
    EXPECT_NE(Got<Welcome>(2)[0].ResumeToken, Got<Welcome>(1)[0].ResumeToken);
    EXPECT_EQ(Got<JoinedLobby>(2).size(), 1u);
    ASSERT_EQ(Got<RoomList>(2).size(), 1u);
    ASSERT_EQ(Got<RoomList>(2)[0].Rooms.size(), 1u);
    const LobbyRoom listed = Got<RoomList>(2)[0].Rooms[0];
    EXPECT_EQ(listed.Name, RoomOf(1));
    EXPECT_EQ(listed.PlayerCount, 1);
    EXPECT_EQ(listed.CustomProperties.at("BoardSize"), "russian");
}

// Each case: the room the first client creates, then what the second asks for at random.
struct RandomJoinCase {
    const char* name;
    RoomOptions room;
    Properties expected;
    int expectedMax;
    bool meets;
};

TEST_F(LobbyTest, JoinRandomMeetsOnlyOpenVisibleRoomsWithAFreeSeatAndEveryExpectedProperty) {
    RoomOptions invisible = Options("g1", "russian");
    invisible.IsVisible = false;
    RoomOptions closed = Options("g1", "russian");
    closed.IsOpen = false;
    RoomOptions unlisted = Options("g1", "russian");
    unlisted.LobbyProperties.clear();  // filtering uses every property, listed or not
    const std::vector<RandomJoinCase> cases = {
        {"same group and rule", Options("g1", "russian"), {{"GameRoomGroupId", "g1"}, {"BoardSize", "russian"}}, 2, true},
        {"other rule", Options("g1", "russian"), {{"GameRoomGroupId", "g1"}, {"BoardSize", "pool"}}, 2, false},
        {"other group", Options("g1", "russian"), {{"GameRoomGroupId", "g2"}, {"BoardSize", "russian"}}, 2, false},
        {"missing property", Options("g1", "russian"), {{"Other", "x"}}, 0, false},
        {"no filter", Options("g1", "russian"), {}, 0, true},
        {"other maximum", Options("g1", "russian", 4), {{"GameRoomGroupId", "g1"}}, 2, false},
        {"invisible", invisible, {{"GameRoomGroupId", "g1"}}, 2, false},
        {"closed", closed, {{"GameRoomGroupId", "g1"}}, 2, false},
        {"properties not listed in the lobby", unlisted, {{"BoardSize", "russian"}}, 2, true},
    };
    ClientId next = 1;
    for (const RandomJoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ClientId creator = next++, joiner = next++;
        Connect(creator);
        Connect(joiner);
        Take(lobby.Create(creator, "", c.room));
        Take(lobby.JoinRandom(joiner, c.expected, c.expectedMax));
        EXPECT_EQ(Got<JoinedRoom>(joiner).size(), c.meets ? 1u : 0u);
        auto failed = Got<OperationFailed>(joiner);
        EXPECT_EQ(failed.size(), c.meets ? 0u : 1u);
        if (!failed.empty()) {
            EXPECT_EQ(failed[0].Code, Error::NoRandomMatchFound);
        }
        Take(lobby.Disconnect(creator));
        Take(lobby.Disconnect(joiner));
        EXPECT_EQ(lobby.RoomCount(), 0u);
    }
}

// Two players who search at the same moment must meet: a search that finds nothing opens
// the room in the same step, so the second search finds the first one's room.
TEST_F(LobbyTest, SearchesThatCreateWhenNothingMatchesMeetInOneRoom) {
    const Properties wanted = {{"GameRoomGroupId", "g1"}, {"BoardSize", "russian"}};
    const RoomOptions room = Options("g1", "russian");
    for (ClientId id : {1, 2, 3, 4, 5}) Connect(id);
    Take(lobby.JoinRandom(1, wanted, 2, &room));
    Take(lobby.JoinRandom(2, wanted, 2, &room));
    ASSERT_EQ(Got<JoinedRoom>(1).size(), 1u);
    ASSERT_EQ(Got<JoinedRoom>(2).size(), 1u);
    EXPECT_TRUE(Got<JoinedRoom>(1)[0].Created);
    EXPECT_FALSE(Got<JoinedRoom>(2)[0].Created);
    EXPECT_EQ(RoomOf(1), RoomOf(2));
    EXPECT_TRUE(Got<OperationFailed>(1).empty());

    // The room is full now: the third opens the next one, the fourth joins it.
    Take(lobby.JoinRandom(3, wanted, 2, &room));
    Take(lobby.JoinRandom(4, wanted, 2, &room));
    EXPECT_NE(RoomOf(3), RoomOf(1));
    EXPECT_EQ(RoomOf(4), RoomOf(3));
    EXPECT_EQ(lobby.RoomCount(), 2u);

    // Room options out of the limits fail as a creation would, and nothing is made.
    RoomOptions tooBig = room;
    tooBig.MaxPlayers = 1000;
    Take(lobby.JoinRandom(5, {{"BoardSize", "pool"}}, 2, &tooBig));
    ASSERT_EQ(Got<OperationFailed>(5).size(), 1u);
    EXPECT_EQ(Got<OperationFailed>(5)[0].Which, Operation::Create);
    EXPECT_EQ(Got<OperationFailed>(5)[0].Code, Error::InvalidArgument);
    EXPECT_EQ(lobby.RoomCount(), 2u);
}

TEST_F(LobbyTest, AFullRoomIsNeitherJoinedAtRandomNorByName) {
    Connect(1);
    Connect(2);
    Connect(3);
    Take(lobby.Create(1, "table", Options("g1", "russian")));
    Take(lobby.JoinRandom(2, {{"GameRoomGroupId", "g1"}}, 2));
    ASSERT_EQ(Got<JoinedRoom>(2).size(), 1u);
    EXPECT_EQ(Got<JoinedRoom>(2)[0].ActorNumber, 2);
    Take(lobby.JoinRandom(3, {{"GameRoomGroupId", "g1"}}, 2));
    Take(lobby.Join(3, "table"));
    auto failed = Got<OperationFailed>(3);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0].Code, Error::NoRandomMatchFound);
    EXPECT_EQ(failed[1].Code, Error::RoomFull);
    EXPECT_EQ(lobby.Room("table")->Players.size(), 2u);
}

TEST_F(LobbyTest, JoinByNameReachesInvisibleRoomsButNotClosedOrMissingOnes) {
    Connect(1);
    Connect(2);
    RoomOptions hidden = Options("g1", "russian");
    hidden.IsVisible = false;
    Take(lobby.Create(1, "", hidden));
    const std::string name = RoomOf(1);
    EXPECT_EQ(name.rfind("room-", 0), 0u);
    EXPECT_TRUE(Got<RoomList>(2)[0].Rooms.empty());
    Take(lobby.Join(2, name));
    EXPECT_EQ(RoomOf(2), name);

    Connect(3);
    Connect(4);
    Take(lobby.Create(3, "shut", Options("g1", "russian", 4)));
    Take(lobby.SetOpen(3, false));
    Take(lobby.Join(4, "shut"));
    Take(lobby.Join(4, "nowhere"));
    Take(lobby.Create(4, "shut", Options("g1", "russian")));
    auto failed = Got<OperationFailed>(4);
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(failed[0].Code, Error::RoomClosed);
    EXPECT_EQ(failed[1].Code, Error::RoomNotFound);
    EXPECT_EQ(failed[2].Code, Error::RoomNameTaken);
}

TEST_F(LobbyTest, TheMasterRolePassesInOrderOfEnteringAndTheLastToLeaveRemovesTheRoom) {
    for (ClientId id = 1; id <= 4; ++id) Connect(id);
    Take(lobby.Create(1, "hall", Options("g1", "russian", 4)));
    Take(lobby.Join(2, "hall"));
    Take(lobby.Join(3, "hall"));
    EXPECT_EQ(Got<JoinedRoom>(3)[0].Room.MasterActorNumber, 1);
    EXPECT_EQ(Got<PlayerEntered>(1).size(), 2u);
    EXPECT_EQ(Got<PlayerEntered>(2).size(), 1u);
    EXPECT_TRUE(Got<PlayerEntered>(3).empty());  // only those already inside are told

    Clear();
    Take(lobby.Leave(1));
    EXPECT_EQ(Got<LeftRoom>(1).size(), 1u);
    EXPECT_EQ(Got<JoinedLobby>(1).size(), 1u);
    for (ClientId id : {2, 3}) {
        ASSERT_EQ(Got<PlayerLeft>(id).size(), 1u);
        EXPECT_EQ(Got<PlayerLeft>(id)[0].ActorNumber, 1);
        ASSERT_EQ(Got<MasterSwitched>(id).size(), 1u);
        EXPECT_EQ(Got<MasterSwitched>(id)[0].ActorNumber, 2);
    }
    // A newcomer gets a fresh actor number, never a used one.
    Take(lobby.Join(1, "hall"));
    EXPECT_EQ(Got<JoinedRoom>(1).back().ActorNumber, 4);
    EXPECT_EQ(Got<JoinedRoom>(1).back().Room.MasterActorNumber, 2);

    Take(lobby.Leave(3));  // not the master: no hand-over
    EXPECT_TRUE(Got<MasterSwitched>(2).size() == 1u);
    Take(lobby.Leave(2));
    Clear();
    Take(lobby.Leave(1));
    EXPECT_EQ(lobby.RoomCount(), 0u);
    auto updates = Got<RoomListUpdate>(4);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].Removed, std::vector<std::string>{"hall"});
}

TEST_F(LobbyTest, EventsGoInOrderToTheOtherParticipantsOfTheSameRoomOnly) {
    for (ClientId id = 1; id <= 5; ++id) Connect(id);
    Take(lobby.Create(1, "a", Options("g1", "russian", 3)));
    Take(lobby.Join(2, "a"));
    Take(lobby.Join(3, "a"));
    Take(lobby.Create(4, "b", Options("g1", "russian")));
    Clear();
    Take(lobby.RaiseEvent(1, 20, std::string("first")));
    Take(lobby.RaiseEvent(1, 21, std::int32_t{7}));
    Take(lobby.RaiseEvent(2, 22, std::monostate{}));
    EXPECT_TRUE(Got<EventRaised>(4).empty());
    EXPECT_TRUE(Got<EventRaised>(5).empty());
    auto atThree = Got<EventRaised>(3);
    ASSERT_EQ(atThree.size(), 3u);
    EXPECT_EQ(atThree[0].Code, 20);
    EXPECT_EQ(std::get<std::string>(atThree[0].Content), "first");
    EXPECT_EQ(atThree[0].Sender, 1);
    EXPECT_EQ(std::get<std::int32_t>(atThree[1].Content), 7);
    EXPECT_EQ(atThree[2].Sender, 2);
    ASSERT_EQ(Got<EventRaised>(1).size(), 1u);  // not its own two
    EXPECT_EQ(Got<EventRaised>(1)[0].Code, 22);
    // Sequence numbers rise by one per notice of a client.
    for (std::size_t i = 1; i < boxes[3].size(); ++i)
        EXPECT_EQ(boxes[3][i].Sequence, boxes[3][i - 1].Sequence + 1);

    Take(lobby.RaiseEvent(5, 20, std::string("lobby")));
    ASSERT_EQ(Got<OperationFailed>(5).size(), 1u);
    EXPECT_EQ(Got<OperationFailed>(5)[0].Code, Error::InvalidOperation);
    Take(lobby.RaiseEvent(1, 20, std::string(lobby.GetLimits().MaxEventText + 1, 'x')));
    EXPECT_EQ(Got<OperationFailed>(1).size(), 1u);
    EXPECT_EQ(Got<EventRaised>(2).size(), 2u);
}

TEST_F(LobbyTest, TheLobbyListsOpenVisibleRoomsWithCountsAndHearsOfEveryChange) {
    Connect(9);  // watches the lobby
    Connect(1);
    Connect(2);
    RoomOptions options = Options("g1", "russian");
    options.CustomProperties["Secret"] = "x";
    Take(lobby.Create(1, "t", options));
    Take(lobby.Join(2, "t"));
    Take(lobby.SetOpen(1, false));
    auto updates = Got<RoomListUpdate>(9);
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0].Changed[0].PlayerCount, 1);
    EXPECT_EQ(updates[0].Changed[0].CustomProperties.count("Secret"), 0u);
    EXPECT_EQ(updates[1].Changed[0].PlayerCount, 2);
    EXPECT_EQ(updates[2].Removed, std::vector<std::string>{"t"});
    EXPECT_TRUE(Got<RoomListUpdate>(1).empty());  // clients in rooms are not in the lobby
    EXPECT_EQ(Got<RoomOpenChanged>(2).size(), 1u);
    Take(lobby.SetOpen(2, true));  // not the master
    EXPECT_EQ(Got<OperationFailed>(2).size(), 1u);
}

TEST(LobbyBatching, RoomListChangesWaitForTheFlushAndGoOutMergedOnceForTheWholeLobby) {
    Limits limits;
    limits.BatchLobbyUpdates = true;
    Lobby lobby(limits);
    for (ClientId id = 1; id <= 4; ++id) lobby.Connect(id, "u" + std::to_string(id), "n");
    RoomOptions options;
    options.MaxPlayers = 2;
    Deliveries direct = lobby.Create(1, "a", options);
    for (const Deliveries& more : {lobby.Join(2, "a"), lobby.Create(3, "b", options), lobby.Leave(3)})
        direct.insert(direct.end(), more.begin(), more.end());  // b is gone again before anyone heard of it
    for (const Delivery& delivery : direct) EXPECT_FALSE(std::holds_alternative<RoomListUpdate>(delivery.Message));

    LobbyBroadcast flushed = lobby.FlushLobbyUpdates();
    EXPECT_EQ(flushed.To, (std::vector<ClientId>{3, 4}));  // 1 and 2 are in the room
    const auto& update = std::get<RoomListUpdate>(flushed.Message);
    ASSERT_EQ(update.Changed.size(), 1u);
    EXPECT_EQ(update.Changed[0].Name, "a");
    EXPECT_EQ(update.Changed[0].PlayerCount, 2);
    EXPECT_TRUE(update.Removed.empty());  // b was never heard of
    EXPECT_TRUE(lobby.FlushLobbyUpdates().To.empty());  // nothing new: nothing sent

    // A newcomer's list is the one the lobby last heard, so later updates fit it.
    Deliveries joined = lobby.Connect(5, "u5", "n");
    const auto& list = std::get<RoomList>(joined.back().Message);
    ASSERT_EQ(list.Rooms.size(), 1u);
    EXPECT_EQ(list.Rooms[0].Name, "a");
}

TEST(LobbyBatching, TheListShowsTheOldestRoomsUpToTheCapAndMovesUpWhenOneGoes) {
    Limits limits;
    limits.BatchLobbyUpdates = true;
    limits.MaxListedRooms = 2;
    Lobby lobby(limits);
    lobby.Connect(9, "watcher", "n");
    RoomOptions options;
    options.MaxPlayers = 2;
    for (ClientId id = 1; id <= 3; ++id) {
        lobby.Connect(id, "u" + std::to_string(id), "n");
        lobby.Create(id, "r" + std::to_string(id), options);
    }
    auto first = std::get<RoomListUpdate>(lobby.FlushLobbyUpdates().Message);
    ASSERT_EQ(first.Changed.size(), 2u);
    EXPECT_EQ(first.Changed[0].Name, "r1");
    EXPECT_EQ(first.Changed[1].Name, "r2");
    lobby.SetOpen(1, false);
    auto second = std::get<RoomListUpdate>(lobby.FlushLobbyUpdates().Message);
    EXPECT_EQ(second.Removed, std::vector<std::string>{"r1"});
    ASSERT_EQ(second.Changed.size(), 1u);
    EXPECT_EQ(second.Changed[0].Name, "r3");
}

// A cluster's lobby: the caller merges every node's rooms and the lobby shows that list,
// telling its clients only what changed, and a player seated on another node hears nothing
// of the lobby until it is back.
TEST(LobbyBatching, AMergedListFromTheCallerReplacesTheOwnOneAndClientsSeatedElsewhereAreLeftOut) {
    Limits limits;
    limits.BatchLobbyUpdates = true;
    limits.MaxListedRooms = 2;
    Lobby lobby(limits);
    for (ClientId id = 1; id <= 3; ++id) lobby.Connect(id, "u" + std::to_string(id), "n");
    RoomOptions options;
    options.MaxPlayers = 2;
    options.CustomProperties = {{"BoardSize", "czech"}};
    options.LobbyProperties = {"BoardSize"};
    lobby.Create(1, "here", options);
    const std::vector<LobbyRoom> own = lobby.ListedRooms();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].PlayerCount, 1);
    EXPECT_EQ(own[0].CustomProperties.at("BoardSize"), "czech");

    EXPECT_TRUE(lobby.PlacedElsewhere(3, true).empty());
    const LobbyRoom away{"there", 1, 2, {{"BoardSize", "czech"}}};
    std::vector<LobbyRoom> merged = {away, own[0], {"third", 1, 2, {}}};
    LobbyBroadcast flushed = lobby.FlushLobbyUpdates(&merged);
    EXPECT_EQ(flushed.To, std::vector<ClientId>{2});  // 1 is in its room, 3 on another node
    const auto& update = std::get<RoomListUpdate>(flushed.Message);
    ASSERT_EQ(update.Changed.size(), 2u);  // cut at the cap
    EXPECT_EQ(update.Changed[0].Name, "there");
    EXPECT_EQ(update.Changed[1].Name, "here");
    EXPECT_TRUE(lobby.FlushLobbyUpdates(&merged).To.empty());  // the same list again: nothing

    merged[0].PlayerCount = 2;
    merged.erase(merged.begin() + 1);
    const LobbyBroadcast changed = lobby.FlushLobbyUpdates(&merged);
    const auto& next = std::get<RoomListUpdate>(changed.Message);
    ASSERT_EQ(next.Changed.size(), 2u);
    EXPECT_EQ(next.Changed[0].PlayerCount, 2);
    EXPECT_EQ(next.Changed[1].Name, "third");
    EXPECT_EQ(next.Removed, std::vector<std::string>{"here"});

    // Back from the other node: the lobby notice and the merged list, as after a leave.
    Deliveries back = lobby.PlacedElsewhere(3, false);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<JoinedLobby>(back[0].Message));
    const auto& list = std::get<RoomList>(back[1].Message);
    ASSERT_EQ(list.Rooms.size(), 2u);
    EXPECT_EQ(list.Rooms[0].Name, "there");
    EXPECT_TRUE(lobby.PlacedElsewhere(1, true).empty());  // seated here: not someone else's
    merged.push_back({"fourth", 1, 2, {}});
    merged.erase(merged.begin());
    EXPECT_EQ(lobby.FlushLobbyUpdates(&merged).To, (std::vector<ClientId>{2, 3}));
}

TEST_F(LobbyTest, PropertiesAreSharedWithTheRoomAndCarriedIntoTheNextOne) {
    Connect(1);
    Connect(2);
    Take(lobby.SetProperties(1, {{"BackendId", "acc1"}, {"Avatar", "local/3"}}));
    Take(lobby.Create(1, "t", Options("g1", "russian")));
    Take(lobby.Join(2, "t"));
    const auto players = Got<JoinedRoom>(2)[0].Room.Players;
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].CustomProperties.at("Avatar"), "local/3");
    EXPECT_EQ(players[0].NickName, "nick1");
    Clear();
    Take(lobby.SetProperties(2, {{"Avatar", "http://a/b.png"}}));
    for (ClientId id : {1, 2}) {
        ASSERT_EQ(Got<PropertiesChanged>(id).size(), 1u);
        EXPECT_EQ(Got<PropertiesChanged>(id)[0].ActorNumber, 2);
        EXPECT_EQ(Got<PropertiesChanged>(id)[0].Changed.at("Avatar"), "http://a/b.png");
    }
    Take(lobby.SetProperties(2, {{"", "x"}}));
    EXPECT_EQ(Got<OperationFailed>(2).size(), 1u);
    Take(lobby.SetProperties(1, {{"Avatar", ""}}));  // removes
    EXPECT_EQ(lobby.Room("t")->Players[0].CustomProperties.count("Avatar"), 0u);
}

TEST_F(LobbyTest, FriendsLookupSaysWhoIsConnectedAndTheRoomOfFriendsOnly) {
    Connect(1, "anna");
    Connect(2, "bob");
    Connect(3, "dora");
    Take(lobby.Create(2, "t", Options("g1", "russian")));
    RoomOptions hidden = Options("g1", "russian");
    hidden.IsVisible = false;
    Take(lobby.Create(3, "", hidden));
    // A stranger learns that they are online, never where.
    Take(lobby.FindFriends(1, {"bob", "dora"}, {}));
    auto strangers = Got<FriendList>(1);
    ASSERT_EQ(strangers.size(), 1u);
    ASSERT_EQ(strangers[0].Friends.size(), 2u);
    for (const FriendInfo& info : strangers[0].Friends) {
        EXPECT_TRUE(info.IsOnline) << info.UserId;
        EXPECT_EQ(info.Room, "") << info.UserId;
    }
    Take(lobby.FindFriends(1, {"dora"}, {"dora"}));
    EXPECT_EQ(Got<FriendList>(1).back().Friends[0].Room, RoomOf(3));
    Clear();

    Take(lobby.FindFriends(1, {"bob", "carl", "anna"}, {"bob", "carl", "anna"}));
    auto lists = Got<FriendList>(1);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].Friends.size(), 3u);
    EXPECT_TRUE(lists[0].Friends[0].IsOnline);
    EXPECT_EQ(lists[0].Friends[0].Room, "t");
    EXPECT_FALSE(lists[0].Friends[1].IsOnline);
    EXPECT_TRUE(lists[0].Friends[2].IsOnline);
    EXPECT_EQ(lists[0].Friends[2].Room, "");

    Take(lobby.Disconnect(2));
    Take(lobby.FindFriends(1, {"bob"}, {"bob"}));
    EXPECT_FALSE(Got<FriendList>(1).back().Friends[0].IsOnline);
}

class ResumeTest : public LobbyTest {
protected:
    std::string token;
    void SetUp() override {
        Connect(1);
        Connect(2);
        token = Got<Welcome>(2)[0].ResumeToken;
        Take(lobby.Create(1, "t", Options("g1", "russian")));
        Take(lobby.Join(2, "t"));
    }
    std::uint64_t LastSequence(ClientId id) {
        std::uint64_t last = 0;
        for (const Delivery& delivery : boxes[id]) last = std::max(last, delivery.Sequence);
        return last;
    }
};

TEST_F(ResumeTest, ADroppedClientKeepsItsSeatAndGetsEveryMissedNoticeInOrderWithinTheWindow) {
    const std::uint64_t seen = LastSequence(2);
    Take(lobby.Drop(2, now));
    Take(lobby.RaiseEvent(1, 20, std::string("m1")));
    Take(lobby.RaiseEvent(1, 21, std::int32_t{1}));
    Take(lobby.Expire(now + 19s));
    EXPECT_TRUE(Got<PlayerLeft>(1).empty());  // the others never see it leave
    EXPECT_EQ(lobby.Room("t")->Players.size(), 2u);
    EXPECT_TRUE(lobby.Resume(7, "user3", token, seen, now + 19s) == std::nullopt);  // other account

    auto resumed = lobby.Resume(7, "user2", token, seen, now + 19s);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->size(), 3u);
    EXPECT_TRUE(std::holds_alternative<Resumed>((*resumed)[0].Message));
    EXPECT_EQ(std::get<EventRaised>((*resumed)[1].Message).Code, 20);
    EXPECT_EQ(std::get<EventRaised>((*resumed)[2].Message).Code, 21);
    EXPECT_EQ((*resumed)[1].Sequence, seen + 1);
    for (const Delivery& delivery : *resumed) EXPECT_EQ(delivery.To, 7u);
    EXPECT_EQ(lobby.Room("t")->Players[1].ActorNumber, 2);

    // The new connection is the participant now: it raises and receives as actor 2.
    Clear();
    Take(lobby.RaiseEvent(7, 22, std::monostate{}));
    ASSERT_EQ(Got<EventRaised>(1).size(), 1u);
    EXPECT_EQ(Got<EventRaised>(1)[0].Sender, 2);
    Take(lobby.RaiseEvent(1, 23, std::monostate{}));
    EXPECT_EQ(Got<EventRaised>(7).size(), 1u);
    EXPECT_TRUE(Got<EventRaised>(2).empty());
}

TEST_F(ResumeTest, NoticesThatArrivedBeforeTheDropAreNotSentTwice) {
    Take(lobby.RaiseEvent(1, 20, std::string("seen")));
    Take(lobby.RaiseEvent(1, 20, std::string("lost in transit")));
    const std::uint64_t last = LastSequence(2);
    Take(lobby.Drop(2, now));
    auto resumed = lobby.Resume(7, "user2", token, last - 1, now + 1s);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->size(), 2u);
    EXPECT_EQ(std::get<std::string>(std::get<EventRaised>((*resumed)[1].Message).Content),
              "lost in transit");
}

TEST_F(ResumeTest, AfterTheWindowTheOthersAreToldItLeftAndTheTokenNoLongerWorks) {
    const std::uint64_t seen = LastSequence(2);
    Take(lobby.Drop(2, now));
    Take(lobby.Expire(now + 20s));
    ASSERT_EQ(Got<PlayerLeft>(1).size(), 1u);
    EXPECT_EQ(Got<PlayerLeft>(1)[0].ActorNumber, 2);
    EXPECT_EQ(lobby.Room("t")->Players.size(), 1u);
    EXPECT_FALSE(lobby.Resume(7, "user2", token, seen, now + 21s));
    EXPECT_FALSE(lobby.Knows(2));
}

TEST_F(ResumeTest, AResumptionIsRefusedWhenMoreWasMissedThanTheBacklogKeeps) {
    const std::uint64_t seen = LastSequence(2);
    Take(lobby.Drop(2, now));
    for (int i = 0; i < 9; ++i) Take(lobby.RaiseEvent(1, 20, std::int32_t{i}));
    EXPECT_FALSE(lobby.Resume(7, "user2", token, seen, now + 1s));
    Take(lobby.Expire(now + 1s));  // and it leaves at once rather than after the window
    EXPECT_EQ(Got<PlayerLeft>(1).size(), 1u);
}

TEST_F(ResumeTest, ADisconnectOnPurposeLeavesAtOnceAndTheMasterPasses) {
    Take(lobby.Disconnect(1));
    ASSERT_EQ(Got<PlayerLeft>(2).size(), 1u);
    ASSERT_EQ(Got<MasterSwitched>(2).size(), 1u);
    EXPECT_EQ(Got<MasterSwitched>(2)[0].ActorNumber, 2);
}

// A room another node played: one seat taken by a client of this lobby at once, the other
// kept for its account (one client per account, as on the server).
class AdoptTest : public LobbyTest {
protected:
    AdoptTest() : LobbyTest(OnePerAccount()) {}
    static Limits OnePerAccount() {
        Limits limits = TestLimits();
        limits.OneClientPerAccount = true;
        return limits;
    }
    void SetUp() override {
        Connect(1, "white");  // played the room from this node
        Clear();
        AdoptedSeat black{50, {1, "black", "Anna", {}}, "0123456789abcdef0123456789abcdef", 7};
        AdoptedSeat white{1, {2, "white", "Ben", {}}, "", 0};
        ASSERT_TRUE(lobby.Adopt("t", Options("g1", "russian"), 1, {black, white}, now));
    }
    const std::string token = "0123456789abcdef0123456789abcdef";
};

TEST_F(AdoptTest, TheKeptSeatResumesWithTheOtherNodesTokenAndItsNumberingGoesOn) {
    EXPECT_TRUE(boxes.empty());  // the room was theirs all along: nobody is told
    ASSERT_TRUE(lobby.SeatOf(1));
    EXPECT_EQ(lobby.SeatOf(1)->ActorNumber, 2);
    EXPECT_EQ(lobby.Room("t")->MasterActorNumber, 1);
    EXPECT_FALSE(lobby.Resume(8, "white", token, 40, now + 1s));  // another account

    auto resumed = lobby.Resume(8, "black", token, 40, now + 19s);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->size(), 1u);
    const auto& answer = std::get<Resumed>((*resumed)[0].Message);
    EXPECT_EQ(answer.LastSequence, 40u);
    EXPECT_EQ(answer.RequestsReceived, 7u);
    EXPECT_EQ(lobby.SeatOf(8)->ActorNumber, 1);
    // The next notice follows the client's own count; the seated client's goes on too.
    Take(lobby.RaiseEvent(1, 20, std::string("m")));
    ASSERT_EQ(boxes[8].size(), 1u);
    EXPECT_EQ(boxes[8][0].Sequence, 41u);
    EXPECT_EQ(std::get<EventRaised>(boxes[8][0].Message).Sender, 2);
}

TEST_F(AdoptTest, AKeptSeatNotResumedInTheWindowIsFreedAndAConnectOfItsAccountTakesItBefore) {
    std::vector<Seat> freed;
    Take(lobby.Expire(now + 19s, &freed));
    EXPECT_TRUE(freed.empty());
    Connect(9, "black");
    ASSERT_EQ(Got<JoinedRoom>(9).size(), 1u);
    EXPECT_EQ(Got<JoinedRoom>(9)[0].ActorNumber, 1);

    // Without either, the seat goes when the window passes.
    Lobby other(OnePerAccount());
    other.Adopt("t", Options("g1", "russian"), 1, {{50, {1, "black", "", {}}, token, 0}}, now);
    other.Expire(now + 20s, &freed);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_EQ(freed[0].ActorNumber, 1);
    EXPECT_FALSE(other.Room("t"));
}

TEST_F(AdoptTest, ARoomOfTheSameNameOrASeatedClientIsNotAdoptedTwice) {
    EXPECT_FALSE(lobby.Adopt("t", Options("g1", "russian"), 1, {}, now));
    EXPECT_FALSE(lobby.Adopt("u", Options("g1", "russian"), 1, {{1, {1, "white", "", {}}, "", 0}}, now));
    EXPECT_FALSE(lobby.Room("u"));
}

TEST_F(LobbyTest, AnInvisibleRoomCannotBeGivenAGuessableName) {
    Connect(1);
    RoomOptions hidden = Options("g1", "russian");
    hidden.IsVisible = false;
    Take(lobby.Create(1, "friends-only", hidden));
    ASSERT_EQ(Got<OperationFailed>(1).size(), 1u);
    EXPECT_EQ(Got<OperationFailed>(1)[0].Code, Error::InvalidArgument);
    EXPECT_FALSE(lobby.Room("friends-only"));
}

// The server's limits: one client per account, and notices kept until they have gone out.
class ServerLobbyTest : public LobbyTest {
protected:
    static Limits ServerLimits() {
        Limits limits = TestLimits();
        limits.OneClientPerAccount = true;
        limits.TrackWrites = true;
        limits.ReplayKept = 2;
        limits.BacklogKept = 16;
        return limits;
    }
    ServerLobbyTest() : LobbyTest(ServerLimits()) {}
    std::uint64_t LastSequence(ClientId id) {
        std::uint64_t last = 0;
        for (const Delivery& delivery : boxes[id]) last = std::max(last, delivery.Sequence);
        return last;
    }
};

TEST_F(ServerLobbyTest, ASecondConnectOfTheAccountTakesOverTheSeatAsAFreshSession) {
    Connect(1, "anna");
    Connect(2, "bob");
    const std::string oldToken = Got<Welcome>(2)[0].ResumeToken;
    Take(lobby.Create(1, "t", Options("g1", "russian")));
    Take(lobby.Join(2, "t"));
    Clear();
    Connect(3, "bob");
    EXPECT_FALSE(lobby.Knows(2));
    EXPECT_TRUE(lobby.Knows(3));
    ASSERT_EQ(Got<Welcome>(3).size(), 1u);
    EXPECT_NE(Got<Welcome>(3)[0].ResumeToken, oldToken);
    auto joined = Got<JoinedRoom>(3);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].ActorNumber, 2);
    EXPECT_EQ(joined[0].Room.Players.size(), 2u);
    EXPECT_EQ(boxes[3][1].Sequence, 1u);  // numbered from 1 again
    EXPECT_TRUE(boxes[1].empty());        // the others see nothing
    EXPECT_EQ(lobby.Room("t")->Players.size(), 2u);
    EXPECT_FALSE(lobby.Resume(9, "bob", oldToken, 0, now));
    Take(lobby.RaiseEvent(1, 20, std::monostate{}));
    EXPECT_EQ(Got<EventRaised>(3).size(), 1u);

    // Outside a room the new client is simply in the lobby, and the account holds one client.
    Connect(4, "anna");
    Connect(5, "carl");
    Connect(6, "carl");
    EXPECT_EQ(Got<JoinedLobby>(6).size(), 1u);
    EXPECT_FALSE(lobby.Knows(5));
    EXPECT_EQ(lobby.ClientCount(), 3u);
}

TEST_F(ServerLobbyTest, NoticesNotYetSentOutAreKeptSoACutConnectionResumesWithoutLoss) {
    Connect(1);
    Connect(2);
    const std::string token = Got<Welcome>(2)[0].ResumeToken;
    Take(lobby.Create(1, "t", Options("g1", "russian")));
    Take(lobby.Join(2, "t"));
    lobby.Confirm(2, LastSequence(2));
    const std::uint64_t seen = LastSequence(2);
    // Ten notices queued behind a slow reader, two of them sent out: more than ReplayKept.
    for (int i = 0; i < 10; ++i) Take(lobby.RaiseEvent(1, 20, std::int32_t{i}));
    lobby.Confirm(2, seen + 2);
    Take(lobby.Drop(2, now));
    auto resumed = lobby.Resume(7, "user2", token, seen, now + 1s);
    ASSERT_TRUE(resumed);
    ASSERT_EQ(resumed->size(), 11u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ((*resumed)[1 + i].Sequence, seen + 1 + i);

    // Once they have gone out, only ReplayKept stay.
    lobby.Confirm(7, seen + 10);
    for (int i = 0; i < 3; ++i) Take(lobby.RaiseEvent(1, 20, std::int32_t{i}));
    lobby.Confirm(7, seen + 13);
    Take(lobby.Drop(7, now + 2s));
    EXPECT_FALSE(lobby.Resume(8, "user2", token, seen + 10, now + 2s));
    EXPECT_TRUE(lobby.Resume(8, "user2", token, seen + 11, now + 2s));
}

}  // namespace
