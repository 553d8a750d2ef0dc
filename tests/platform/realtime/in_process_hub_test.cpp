// The in-process hub: two clients of one test process meet, talk and part through the room
// rules, with every notification arriving on a later drain of the main-thread queue.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/realtime/in_process_hub.h"
#include "platform/services/main_thread_queue.h"

namespace {

using namespace Platform;

void DrainAll() {
    while (MainThread().Drain() > 0) {
    }
}

std::shared_ptr<InProcessRealtimeClient> Connected(InProcessRealtimeHub& hub, const std::string& user) {
    auto client = hub.NewClient();
    client->SetLocalNickName("Nick " + user);
    client->SetAuthValues({RealtimeAuthType::Custom, {{"username", user}, {"token", "t-" + user}}, user});
    client->Connect("1.0");
    return client;
}

RealtimeRoomOptions TwoSeats() {
    RealtimeRoomOptions options;
    options.MaxPlayers = 2;
    options.CustomProperties = {{"GameRoomGroupId", "1"}, {"BoardSize", "russian"}};
    options.PropertiesListedInLobby = {"GameRoomGroupId", "BoardSize"};
    return options;
}

TEST(InProcessHub, TwoClientsMeetThroughJoinRandomAndExchangeEventsAndProperties) {
    auto hub = InProcessRealtimeHub::Make();
    auto anna = Connected(*hub, "anna");
    auto bob = Connected(*hub, "bob");
    EXPECT_FALSE(anna->IsConnected());  // nothing happens before the queue is drained
    int lobbies = 0, listUpdates = 0;
    bob->JoinedLobby.Add([&] { ++lobbies; });
    bob->RoomListUpdated.Add([&](const std::vector<RealtimeRoomInfo>&) { ++listUpdates; });
    DrainAll();
    ASSERT_TRUE(anna->InLobby());
    EXPECT_EQ(lobbies, 1);
    EXPECT_EQ(anna->LocalPlayer()->UserId, "anna");

    int failures = 0;
    anna->JoinRandomFailed.Add([&](RealtimeErrorCode code, const std::string&) {
        EXPECT_EQ(code, RealtimeErrorCode::NoRandomMatchFound);
        ++failures;
        anna->CreateRoom("", TwoSeats());
    });
    int created = 0;
    anna->CreatedRoom.Add([&] { ++created; });
    anna->SetLocalPlayerProperties({{"Avatar", "local/2"}});
    anna->JoinRandomRoom(TwoSeats().CustomProperties, 2);
    DrainAll();
    ASSERT_TRUE(anna->InRoom());
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(anna->IsMasterClient());
    ASSERT_EQ(bob->RoomList().size(), 1u);
    EXPECT_EQ(bob->RoomList()[0].PlayerCount, 1);
    EXPECT_GE(listUpdates, 2);

    std::vector<RealtimePlayerHandle> entered;
    anna->PlayerEnteredRoom.Add([&](const RealtimePlayerHandle& player) { entered.push_back(player); });
    bob->JoinRandomRoom({{"BoardSize", "russian"}}, 2);
    DrainAll();
    ASSERT_TRUE(bob->InRoom());
    EXPECT_FALSE(bob->IsMasterClient());
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0]->NickName, "Nick bob");
    EXPECT_EQ(entered[0]->UserId, "bob");
    auto room = bob->CurrentRoom();
    ASSERT_EQ(room->PlayerCount(), 2);
    EXPECT_EQ(room->MasterClient()->Property("Avatar"), "local/2");
    EXPECT_EQ(room->Name, anna->CurrentRoom()->Name);

    std::vector<std::pair<int, RealtimeEventContent>> atBob, atAnna;
    bob->EventReceived.Add([&](std::uint8_t code, const RealtimeEventContent& content, int sender) {
        EXPECT_EQ(sender, anna->LocalPlayer()->ActorNumber);
        atBob.emplace_back(code, content);
    });
    anna->EventReceived.Add([&](std::uint8_t code, const RealtimeEventContent& content, int) {
        atAnna.emplace_back(code, content);
    });
    anna->RaiseEvent(101, {});
    anna->RaiseEvent(103, std::string(R"({"_realtimeId":1,"_unitType":0})"));
    anna->RaiseEvent(21, std::int32_t{1});
    DrainAll();
    ASSERT_EQ(atBob.size(), 3u);
    EXPECT_EQ(atBob[0].first, 101);
    EXPECT_EQ(std::get<std::string>(atBob[1].second), R"({"_realtimeId":1,"_unitType":0})");
    EXPECT_EQ(std::get<std::int32_t>(atBob[2].second), 1);
    EXPECT_TRUE(atAnna.empty());

    RealtimeProperties seen;
    anna->PlayerPropertiesUpdated.Add(
        [&](const RealtimePlayerHandle& player, const RealtimeProperties& changed) {
            if (!player->IsLocal) seen = changed;
        });
    bob->SetLocalPlayerProperties({{"BackendId", "bob"}});
    DrainAll();
    EXPECT_EQ(seen.at("BackendId"), "bob");
    EXPECT_EQ(anna->CurrentRoom()->Player(bob->LocalPlayer()->ActorNumber)->Property("BackendId"), "bob");

    // The master leaves: bob is told, becomes master, and is alone.
    RealtimePlayerHandle gone, master;
    bob->PlayerLeftRoom.Add([&](const RealtimePlayerHandle& player) { gone = player; });
    bob->MasterClientSwitched.Add([&](const RealtimePlayerHandle& player) { master = player; });
    EXPECT_TRUE(anna->LeaveRoom());
    DrainAll();
    EXPECT_FALSE(anna->InRoom());
    EXPECT_TRUE(anna->InLobby());
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->UserId, "anna");
    ASSERT_TRUE(master);
    EXPECT_TRUE(master->IsLocal);
    EXPECT_TRUE(bob->IsMasterClient());
    EXPECT_EQ(bob->CurrentRoom()->PlayerCount(), 1);
}

TEST(InProcessHub, ConnectionsWithoutATokenWithARefusedTokenOrAnotherVersionAreRefusedWithTheirCause) {
    InProcessRealtimeHub::Settings settings;
    settings.CheckToken = [](const std::string& user, const std::string& token) { return token == "t-" + user; };
    auto hub = InProcessRealtimeHub::Make(settings);
    struct Case {
        const char* name;
        RealtimeAuthValues auth;
        std::string version;
        RealtimeDisconnectCause cause;
    };
    const std::vector<Case> cases = {
        {"no token", {RealtimeAuthType::Custom, {}, "anna"}, "1.0", RealtimeDisconnectCause::InvalidAuthentication},
        {"wrong token", {RealtimeAuthType::Custom, {{"token", "t-bob"}}, "anna"}, "1.0", RealtimeDisconnectCause::InvalidAuthentication},
        {"other version", {RealtimeAuthType::Custom, {{"token", "t-anna"}}, "anna"}, "0.9", RealtimeDisconnectCause::InvalidGameVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = hub->NewClient();
        client->SetAuthValues(c.auth);
        std::vector<RealtimeDisconnectCause> causes;
        client->Disconnected.Add([&](RealtimeDisconnectCause cause) { causes.push_back(cause); });
        client->Connect(c.version);
        DrainAll();
        EXPECT_FALSE(client->IsConnected());
        EXPECT_EQ(causes, std::vector<RealtimeDisconnectCause>{c.cause});
    }
}

TEST(InProcessHub, ADestroyedClientLeavesItsRoomAndFriendsLookupSeesWhoIsOn) {
    InProcessRealtimeHub::Settings settings;
    settings.FriendsOf = [](const std::string& userId) {
        return userId == "anna" ? std::set<std::string>{"bob"} : std::set<std::string>{};
    };
    auto hub = InProcessRealtimeHub::Make(settings);
    auto anna = Connected(*hub, "anna");
    auto bob = Connected(*hub, "bob");
    DrainAll();
    anna->CreateRoom("table", TwoSeats());
    DrainAll();
    bob->JoinRoom("table");
    DrainAll();
    std::vector<RealtimeFriendInfo> friends;
    anna->FriendListUpdated.Add([&](const std::vector<RealtimeFriendInfo>& list) { friends = list; });
    anna->FindFriends({"bob", "carl"});
    DrainAll();
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_TRUE(friends[0].IsInRoom);
    EXPECT_EQ(friends[0].Room, "table");
    EXPECT_FALSE(friends[1].IsOnline);

    int left = 0;
    anna->PlayerLeftRoom.Add([&](const RealtimePlayerHandle&) { ++left; });
    bob.reset();
    DrainAll();
    EXPECT_EQ(left, 1);
    EXPECT_EQ(hub->Rooms().Room("table")->Players.size(), 1u);
}

}  // namespace

namespace {

TEST(InProcessHub, ALostConnectionEndsLocallyAtOnceAndItsSeatIsFreedWhenTheWindowPasses) {
    Platform::InProcessRealtimeHub::Settings settings;
    settings.Limits.ResumeWindow = std::chrono::milliseconds(30);
    auto hub = Platform::InProcessRealtimeHub::Make(settings);
    auto anna = Connected(*hub, "anna");
    auto bob = Connected(*hub, "bob");
    DrainAll();
    anna->CreateRoom("table", TwoSeats());
    DrainAll();
    bob->JoinRoom("table");
    DrainAll();
    std::vector<Platform::RealtimeDisconnectCause> causes;
    bob->Disconnected.Add([&](Platform::RealtimeDisconnectCause cause) { causes.push_back(cause); });
    int left = 0;
    anna->PlayerLeftRoom.Add([&](const Platform::RealtimePlayerHandle&) { ++left; });
    bob->LoseConnection();
    DrainAll();
    EXPECT_EQ(causes, std::vector<Platform::RealtimeDisconnectCause>{Platform::RealtimeDisconnectCause::ClientTimeout});
    EXPECT_FALSE(bob->InRoom());
    hub->ExpireLostSeats();
    DrainAll();
    EXPECT_EQ(left, 0);  // still within the window
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    anna->RaiseEvent(20, std::string("anyone?"));  // any operation expires lost seats too
    DrainAll();
    EXPECT_EQ(left, 1);
}

}  // namespace

namespace {

using Platform::RealtimeDisconnectCause;

// A two-seat room "table" with anna (master) and bob, both drained.
struct Table {
    std::shared_ptr<Platform::InProcessRealtimeHub> hub;
    std::shared_ptr<Platform::InProcessRealtimeClient> anna, bob;
    explicit Table(std::chrono::milliseconds window) {
        Platform::InProcessRealtimeHub::Settings settings;
        settings.Limits.ResumeWindow = window;
        hub = Platform::InProcessRealtimeHub::Make(settings);
        anna = Connected(*hub, "anna");
        bob = Connected(*hub, "bob");
        DrainAll();
        anna->CreateRoom("table", TwoSeats());
        DrainAll();
        bob->JoinRoom("table");
        DrainAll();
    }
};

std::vector<std::string> Texts(const std::vector<Platform::RealtimeEventContent>& contents) {
    std::vector<std::string> texts;
    for (const auto& content : contents) texts.push_back(std::get<std::string>(content));
    return texts;
}

TEST(InProcessHub, AShortDropResumesWithTheSameSeatEveryMissedEventOnceAndTheHeldRequestsSent) {
    Table table(std::chrono::milliseconds(5000));
    auto& [hub, anna, bob] = table;
    const int bobActor = bob->LocalPlayer()->ActorNumber;
    std::vector<Platform::RealtimeEventContent> atBob, atAnna;
    bob->EventReceived.Add([&](std::uint8_t, const Platform::RealtimeEventContent& c, int) { atBob.push_back(c); });
    anna->EventReceived.Add([&](std::uint8_t, const Platform::RealtimeEventContent& c, int) { atAnna.push_back(c); });
    int leftAtAnna = 0, endsAtBob = 0;
    anna->PlayerLeftRoom.Add([&](const Platform::RealtimePlayerHandle&) { ++leftAtAnna; });
    bob->Disconnected.Add([&](RealtimeDisconnectCause) { ++endsAtBob; });

    // One event is on its way when the connection goes: it is lost with it, and comes again.
    anna->RaiseEvent(20, std::string("a1"));
    bob->DropConnection();
    DrainAll();
    EXPECT_TRUE(atBob.empty());
    EXPECT_TRUE(bob->InRoom()) << "the drop is not seen above the client";
    anna->RaiseEvent(20, std::string("a2"));
    EXPECT_TRUE(bob->RaiseEvent(21, std::string("b1")));  // held until the connection is back
    DrainAll();
    EXPECT_TRUE(atAnna.empty());

    ASSERT_TRUE(bob->ResumeConnection());
    DrainAll();
    EXPECT_EQ(Texts(atBob), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(Texts(atAnna), std::vector<std::string>{"b1"});
    EXPECT_EQ(bob->LocalPlayer()->ActorNumber, bobActor);
    EXPECT_EQ(leftAtAnna, 0);
    EXPECT_EQ(endsAtBob, 0);

    // And the room goes on as before.
    anna->RaiseEvent(20, std::string("a3"));
    DrainAll();
    EXPECT_EQ(Texts(atBob), (std::vector<std::string>{"a1", "a2", "a3"}));
}

TEST(InProcessHub, ADropOutlastingTheWindowCannotResumeAndTheOthersAreToldItLeft) {
    Table table(std::chrono::milliseconds(30));
    auto& [hub, anna, bob] = table;
    std::vector<RealtimeDisconnectCause> causes;
    bob->Disconnected.Add([&](RealtimeDisconnectCause cause) { causes.push_back(cause); });
    int leftAtAnna = 0;
    anna->PlayerLeftRoom.Add([&](const Platform::RealtimePlayerHandle&) { ++leftAtAnna; });
    bob->DropConnection();
    bob->RaiseEvent(21, std::string("never"));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(bob->ResumeConnection());
    DrainAll();
    EXPECT_EQ(causes, std::vector<RealtimeDisconnectCause>{RealtimeDisconnectCause::ClientTimeout});
    EXPECT_FALSE(bob->InRoom());
    EXPECT_EQ(leftAtAnna, 1);
    EXPECT_EQ(anna->CurrentRoom()->PlayerCount(), 1);
}

}  // namespace
