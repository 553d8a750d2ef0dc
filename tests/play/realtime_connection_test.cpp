// The realtime connection after the login, and the participant properties.
#include "online_fixture.h"
#include "play/participant_properties.h"
#include "play/realtime_network_manager.h"

namespace OnlineTests {
namespace {

class RealtimeConnectionTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        me->Disconnect();
        Frames(2);
    }
    // The manager as the app makes it, driving "me".
    void MakeManager() { network = RealtimeNetworkManager::Create(me); }

    Handle<RealtimeNetworkManager> network;
};

TEST_F(RealtimeConnectionTest, ConnectsTwoSecondsAfterTheLoginOnceAndPublishesIdAndAvatar) {
    int connected = 0;
    me->SetAuthValues({});  // the manager hands it the login's credentials
    // Enabled with an account logged in: the login reaction runs at once.
    MakeManager();
    network->ConnectedToRealtime.Add([&] { ++connected; });
    Auth::AuthManager::LoggedIn.Invoke();  // a second reaction; only one connects
    Seconds(1.9);
    EXPECT_FALSE(me->IsConnected());
    Seconds(0.4);
    EXPECT_TRUE(me->IsConnected());
    EXPECT_EQ(connected, 1);
    const auto local = network->Player();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->NickName, account->Name());
    EXPECT_EQ(::ExtensionFunctions::GetBackendId(local), account->Id());
    EXPECT_EQ(::ExtensionFunctions::GetAvatarUrl(local), account->AvatarUrl());

    // The other participant sees them in a room.
    MeetInRoom(true);
    const auto seen = peer->CurrentRoom()->Player(MyActor());
    ASSERT_TRUE(seen);
    EXPECT_EQ(::ExtensionFunctions::GetBackendId(seen), account->Id());
    EXPECT_EQ(GameStartUpData::PlayerData::FromRealtimePlayer(seen).AvatarUrl,
              account->AvatarUrl());
}

TEST_F(RealtimeConnectionTest, ALogOutDisconnectsAndTheNextLoginConnectsAgain) {
    MakeManager();
    Seconds(2.5);
    ASSERT_TRUE(me->IsConnected());
    const Model::PlayerPtr player = Auth::AuthManager::Player();
    Auth::AuthManager::SetPlayer(nullptr);
    Frames(3);
    EXPECT_FALSE(me->IsConnected());
    Auth::AuthManager::SetPlayer(player);
    Seconds(2.5);
    EXPECT_TRUE(me->IsConnected());
}

TEST_F(RealtimeConnectionTest, AConnectionFailureReachesTheTaskByItsCause) {
    std::optional<std::string> failure;
    MakeManager();                      // it hears the service's answer
    Platform::RealtimeAuthValues none;  // no token: refused
    me->SetAuthValues(none);
    network->Connect(MakeTask<RealtimeNetworkManager::ErrorOpt>(
        [&](RealtimeNetworkManager::ErrorOpt error) { failure = error.value_or("none"); }));
    Frames(3);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "InvalidAuthentication");
}

// A connection that ends by itself comes back by itself: after 1 s, then 2, 4, ... up to
// 30 s between attempts while the service is out of reach, at once when asked.
TEST_F(RealtimeConnectionTest, ALostConnectionIsMadeAgainWithGrowingDelays) {
    using State = RealtimeNetworkManager::ConnectionState;
    MakeManager();
    Seconds(2.5);
    ASSERT_TRUE(me->IsConnected());
    ASSERT_EQ(network->State(), State::Connected);

    // A short outage: back after the first delay.
    me->LoseConnection();
    Frames(2);
    EXPECT_EQ(network->State(), State::Down);
    Seconds(RealtimeNetworkManager::RECONNECT_FIRST_DELAY + 0.2f);
    EXPECT_TRUE(me->IsConnected());
    EXPECT_EQ(network->State(), State::Connected);
    EXPECT_EQ(network->ReconnectDelay(), 0) << "nothing left scheduled";

    // A long one: attempts at +1, +3, +7, +15 s fail, each wait twice the last (a
    // connection that held in between started the backoff afresh).
    hub->SetDown(true);
    me->LoseConnection();
    Frames(2);
    EXPECT_FLOAT_EQ(network->ReconnectDelay(), 1);
    Seconds(15.5);
    EXPECT_FALSE(me->IsConnected());
    EXPECT_FLOAT_EQ(network->ReconnectDelay(), 16);
    Seconds(120);
    EXPECT_FLOAT_EQ(network->ReconnectDelay(), RealtimeNetworkManager::RECONNECT_MAX_DELAY);
    EXPECT_EQ(network->State(), State::Down);

    // Back up: the next tap on online play need not wait for the backoff.
    hub->SetDown(false);
    network->ReconnectNow();
    Frames(2);
    EXPECT_TRUE(me->IsConnected());
    EXPECT_EQ(network->State(), State::Connected);
}

TEST_F(RealtimeConnectionTest, ALogOutStopsTheReconnecting) {
    MakeManager();
    Seconds(2.5);
    ASSERT_TRUE(me->IsConnected());
    hub->SetDown(true);
    me->LoseConnection();
    Frames(2);
    Auth::AuthManager::SetPlayer(nullptr);
    hub->SetDown(false);
    Seconds(40);
    EXPECT_FALSE(me->IsConnected());
    EXPECT_EQ(network->State(), RealtimeNetworkManager::ConnectionState::Offline);
}

TEST(ParticipantPropertiesTest, AMissingPropertyIsEmptyAndOnlyTheLocalParticipantCanBeSet) {
    auto remote = std::make_shared<Platform::RealtimePlayer>();
    remote->IsLocal = false;
    EXPECT_EQ(::ExtensionFunctions::GetBackendId(remote), "");
    EXPECT_EQ(::ExtensionFunctions::GetAvatarUrl(nullptr), "");
    Platform::SetLogToStderr(false);
    Platform::DisconnectedRealtimeClient client;
    EXPECT_FALSE(::ExtensionFunctions::SetBackendId(client, remote, "x"));
    Platform::SetLogToStderr(true);
}

}  // namespace
}  // namespace OnlineTests
