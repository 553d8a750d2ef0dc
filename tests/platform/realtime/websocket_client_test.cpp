// The game's WebSocket realtime client against the real draughts-server: two clients meet and
// play events, a short drop is resumed without the game seeing it, a refusal and a connection
// lost for good end in Disconnected with their causes.
#include "../../server/realtime/realtime_fixture.h"

#include "platform/realtime/websocket_realtime_client.h"
#include "platform/services/main_thread_queue.h"

namespace {

using namespace RealtimeTests;
using namespace Platform;
using namespace std::chrono_literals;

// Runs the main-thread queue until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds within = 15000ms) {
    const auto end = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < end) {
        MainThread().Drain();
        if (done()) return true;
        std::this_thread::sleep_for(2ms);
    }
    MainThread().Drain();
    return done();
}

class WebSocketClientTest : public ::testing::Test {
protected:
    TempFolder folder;
    ServerProcess server{folder.Path(), {"--realtime-resume-seconds", "3"}};
    int devices = 0;

    std::shared_ptr<WebSocketRealtimeClient> NewClient(std::chrono::milliseconds resumeFor = 2000ms) {
        WebSocketRealtimeSettings settings;
        settings.Host = "127.0.0.1";
        settings.Port = server.Port();
        settings.ResumeFor = resumeFor;
        settings.RetryEvery = 100ms;
        return std::make_shared<WebSocketRealtimeClient>(settings);
    }
    std::shared_ptr<WebSocketRealtimeClient> Connected(const std::string& nick) {
        Account account = LogIn(server.Port(), "device-" + std::to_string(++devices));
        auto client = NewClient();
        client->SetLocalNickName(nick);
        client->SetAuthValues({RealtimeAuthType::Custom, {{"username", account.Id}, {"token", account.Token}}, account.Id});
        EXPECT_TRUE(client->Connect("1.0"));
        EXPECT_TRUE(PumpUntil([&] { return client->InLobby(); }));
        return client;
    }
    static RealtimeRoomOptions TwoSeats() {
        RealtimeRoomOptions options;
        options.MaxPlayers = 2;
        options.CustomProperties = {{"GameRoomGroupId", "1"}, {"BoardSize", "russian"}};
        options.PropertiesListedInLobby = {"GameRoomGroupId", "BoardSize"};
        return options;
    }
    // Anna creates the room, Bob joins it at random.
    void Meet(WebSocketRealtimeClient& anna, WebSocketRealtimeClient& bob) {
        anna.CreateRoom("", TwoSeats());
        ASSERT_TRUE(PumpUntil([&] { return anna.InRoom(); }));
        bob.JoinRandomRoom(TwoSeats().CustomProperties, 2);
        ASSERT_TRUE(PumpUntil([&] { return bob.InRoom() && anna.CurrentRoom()->PlayerCount() == 2; }));
    }
};

TEST_F(WebSocketClientTest, TwoClientsMeetShareTheirPropertiesAndExchangeEventsInOrder) {
    auto anna = Connected("Anna");
    auto bob = Connected("Bob");
    anna->SetLocalPlayerProperties({{"Avatar", "local/4"}, {"BackendId", anna->LocalPlayer()->UserId}});
    Meet(*anna, *bob);
    EXPECT_TRUE(anna->IsMasterClient());
    EXPECT_FALSE(bob->IsMasterClient());
    auto master = bob->CurrentRoom()->MasterClient();
    ASSERT_TRUE(master);
    EXPECT_EQ(master->NickName, "Anna");
    EXPECT_EQ(master->Property("Avatar"), "local/4");
    EXPECT_EQ(master->Property("BackendId"), master->UserId);

    std::vector<std::pair<int, RealtimeEventContent>> atBob;
    bob->EventReceived.Add([&](std::uint8_t code, const RealtimeEventContent& content, int sender) {
        EXPECT_EQ(sender, 1);
        atBob.emplace_back(code, content);
    });
    for (int i = 0; i < 20; ++i) anna->RaiseEvent(20, std::string("move ") + std::to_string(i));
    anna->RaiseEvent(21, std::int32_t{1});
    ASSERT_TRUE(PumpUntil([&] { return atBob.size() == 21; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(std::get<std::string>(atBob[i].second), "move " + std::to_string(i));
    EXPECT_EQ(std::get<std::int32_t>(atBob[20].second), 1);

    EXPECT_TRUE(anna->SetRoomOpen(false));
    ASSERT_TRUE(PumpUntil([&] { return !bob->CurrentRoom()->IsOpen; }));
    int left = 0;
    bob->PlayerLeftRoom.Add([&](const RealtimePlayerHandle&) { ++left; });
    anna->LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return left == 1 && bob->IsMasterClient(); }));
}

TEST_F(WebSocketClientTest, AShortDropIsResumedWithoutTheGameSeeingItAndNothingIsLostOrDoubled) {
    auto anna = Connected("Anna");
    auto bob = Connected("Bob");
    Meet(*anna, *bob);
    int disconnects = 0, leaves = 0;
    bob->Disconnected.Add([&](RealtimeDisconnectCause) { ++disconnects; });
    anna->PlayerLeftRoom.Add([&](const RealtimePlayerHandle&) { ++leaves; });
    std::vector<std::string> atBob, atAnna;
    bob->EventReceived.Add([&](std::uint8_t, const RealtimeEventContent& content, int) {
        atBob.push_back(std::get<std::string>(content));
    });
    anna->EventReceived.Add([&](std::uint8_t, const RealtimeEventContent& content, int) {
        atAnna.push_back(std::get<std::string>(content));
    });

    bob->BreakConnectionForTest();
    for (int i = 0; i < 5; ++i) anna->RaiseEvent(20, "to bob " + std::to_string(i));
    for (int i = 0; i < 3; ++i) bob->RaiseEvent(20, "to anna " + std::to_string(i));  // queued meanwhile
    ASSERT_TRUE(PumpUntil([&] { return atBob.size() == 5 && atAnna.size() == 3; }));
    std::this_thread::sleep_for(200ms);
    MainThread().Drain();
    ASSERT_EQ(atBob.size(), 5u);
    ASSERT_EQ(atAnna.size(), 3u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(atBob[i], "to bob " + std::to_string(i));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(atAnna[i], "to anna " + std::to_string(i));
    EXPECT_EQ(bob->ResumeCount(), 1);
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(leaves, 0);
    EXPECT_TRUE(bob->InRoom());
    EXPECT_EQ(bob->LocalPlayer()->ActorNumber, 2);
}

TEST_F(WebSocketClientTest, ARefusedOrImpossibleConnectionReportsItsCause) {
    struct Case {
        const char* name;
        std::string token;
        std::string version;
        RealtimeDisconnectCause cause;
    };
    Account account = LogIn(server.Port(), "refused");
    const std::vector<Case> cases = {
        {"wrong token", "beef", "1.0", RealtimeDisconnectCause::InvalidAuthentication},
        {"other version", account.Token, "2.0", RealtimeDisconnectCause::InvalidGameVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = NewClient();
        client->SetAuthValues({RealtimeAuthType::Custom, {{"token", c.token}}, account.Id});
        std::vector<RealtimeDisconnectCause> causes;
        client->Disconnected.Add([&](RealtimeDisconnectCause cause) { causes.push_back(cause); });
        client->Connect(c.version);
        ASSERT_TRUE(PumpUntil([&] { return !causes.empty(); }));
        EXPECT_EQ(causes[0], c.cause);
        EXPECT_FALSE(client->IsConnected());
    }

    WebSocketRealtimeSettings nowhere;
    nowhere.Port = 1;  // nothing listens there
    auto client = std::make_shared<WebSocketRealtimeClient>(nowhere);
    client->SetAuthValues({RealtimeAuthType::Custom, {{"token", account.Token}}, account.Id});
    std::vector<RealtimeDisconnectCause> causes;
    client->Disconnected.Add([&](RealtimeDisconnectCause cause) { causes.push_back(cause); });
    client->Connect("1.0");
    ASSERT_TRUE(PumpUntil([&] { return !causes.empty(); }));
    EXPECT_EQ(causes[0], RealtimeDisconnectCause::ExceptionOnConnect);
    EXPECT_TRUE(client->Connect("1.0"));  // and it may try again
}

TEST_F(WebSocketClientTest, AConnectionLostForGoodEndsInDisconnectedAfterTheResumeTime) {
    auto anna = Connected("Anna");
    std::vector<RealtimeDisconnectCause> causes;
    anna->Disconnected.Add([&](RealtimeDisconnectCause cause) { causes.push_back(cause); });
    server.Kill();
    ASSERT_TRUE(PumpUntil([&] { return !causes.empty(); }, 8000ms));
    EXPECT_EQ(causes[0], RealtimeDisconnectCause::ClientTimeout);
    EXPECT_FALSE(anna->IsConnected());
    EXPECT_FALSE(anna->InRoom());
}

TEST_F(WebSocketClientTest, DisconnectingOnPurposeFreesTheSeatAtOnce) {
    auto anna = Connected("Anna");
    auto bob = Connected("Bob");
    Meet(*anna, *bob);
    int left = 0;
    anna->PlayerLeftRoom.Add([&](const RealtimePlayerHandle&) { ++left; });
    std::vector<RealtimeDisconnectCause> causes;
    bob->Disconnected.Add([&](RealtimeDisconnectCause cause) { causes.push_back(cause); });
    bob->Disconnect();
    ASSERT_TRUE(PumpUntil([&] { return left == 1 && !causes.empty(); }, 2500ms));  // inside the 3 s window
    EXPECT_EQ(causes[0], RealtimeDisconnectCause::DisconnectByClientLogic);
    EXPECT_FALSE(bob->InRoom());

    // The same client connects again as a fresh session.
    ASSERT_TRUE(bob->Connect("1.0"));
    ASSERT_TRUE(PumpUntil([&] { return bob->InLobby(); }));
    EXPECT_EQ(causes.size(), 1u);
}

}  // namespace
