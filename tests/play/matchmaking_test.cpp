// Matchmaking and the search screen on the device under test; the peer plays the other
// device's part of the handshake.
#include "online_fixture.h"
#include "play/player_selection_scene.h"
#include "play/realtime_network_manager.h"
#include "play/realtime_player_selection_manager.h"

namespace OnlineTests {
namespace {

using RPSM = RealtimePlayerSelectionManager;

class MatchmakingTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        network = RealtimeNetworkManager::Create(me);
        RegisterPlayerSelectionScene({me, network});
        GameManager::SetSelectedRule(*::Rules::Default().Find("international"));
        group =
            std::make_shared<GameRoomGroupGroupInfo>(ResourceManager::GameRoomGroupInfos().front());
        started = GameManager::BeforeSceneLoaded.Add([this](Scene scene, const std::any& record) {
            if (scene == Scene::MainScene)
                matchRecords.push_back(std::any_cast<GameStartUpData>(record));
        });
    }
    void TearDown() override {
        GameManager::BeforeSceneLoaded.Remove(started);
        OnlineTest::TearDown();
    }

    void OpenSearch() {
        PlayerSelectionStartUpData search;
        search.GameRoomGroupInfo = group;
        GameManager::OpenThePlayerSelectionScene(search);
        Frames(10);
    }

    Handle<RealtimeNetworkManager> network;
    Platform::RealtimeProperties Filter(const std::string& rule) const {
        return {{CommonProperties::GAME_ROOM_KEY, group->Id()}, {CommonProperties::RULE_KEY, rule}};
    }

    std::shared_ptr<GameRoomGroupGroupInfo> group;
    EventToken started = 0;
    std::vector<GameStartUpData> matchRecords;
};

TEST_F(MatchmakingTest, TheFirstSearcherCreatesTheRoomAndTheHandshakeStartsAnOnlineMatch) {
    OpenSearch();
    ASSERT_TRUE(me->InRoom()) << "no random room to join: one is created";
    EXPECT_EQ(me->CurrentRoom()->CustomProperties, Filter("international"));
    EXPECT_TRUE(me->IsMasterClient());
    EXPECT_EQ(me->CurrentRoom()->MaxPlayers, 2);

    ASSERT_TRUE(peer->JoinRandomRoom(Filter("international"), 2));
    Frames(3);
    ASSERT_TRUE(peer->InRoom());
    EXPECT_FALSE(me->CurrentRoom()->IsOpen) << "a full room is closed by the master";
    EXPECT_EQ(PeerCount(RPSM::MATCH_DONE_EVENT), 1);
    EXPECT_EQ(PeerCount(RPSM::GAME_READY_EVENT), 1);
    EXPECT_EQ(account->Coins(), 1000 - group->HalfBetAmount());
    EXPECT_EQ(PeerCount(RPSM::GAME_START_EVENT), 0) << "the peer has not paid yet";

    PeerSends(RPSM::GAME_READY_EVENT);
    const Received* start = PeerLast(RPSM::GAME_START_EVENT);
    ASSERT_NE(start, nullptr);
    const auto decoded = RPSM::GameStartEventData::FromJson(std::get<std::string>(start->content));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->RealtimeId(), MyActor());
    EXPECT_EQ(std::get<std::string>(start->content),
              "{\"_realtimeId\":" + std::to_string(MyActor()) +
                  ",\"_unitType\":" + std::to_string(decoded->UnitType()) + "}");

    Seconds(3);  // the carousel lands, then the match scene
    ASSERT_EQ(matchRecords.size(), 1u);
    const GameStartUpData& record = matchRecords[0];
    EXPECT_TRUE(record.IsNetworkMode);
    EXPECT_EQ(static_cast<int>(record.MyUnitType), decoded->UnitType())
        << "the master plays the drawn colour";
    EXPECT_EQ(record.OpponentPlayerData.Name, "Peer");
    ASSERT_TRUE(record.OpponentPlayerData.RealtimePlayer);
    EXPECT_EQ(record.OpponentPlayerData.RealtimePlayer->ActorNumber, PeerActor());
    EXPECT_EQ(record.GameRoomGroupInfo->Id(), group->Id());
    EXPECT_TRUE(me->InRoom()) << "the match is played in the same room";
    Seconds(25);
    EXPECT_EQ(matchRecords.size(), 1u) << "the fallback must not start a second match";
}

TEST_F(MatchmakingTest, TheJoiningDeviceTakesTheOtherColourAndNeverSendsTheMastersEvents) {
    Platform::RealtimeRoomOptions options;
    options.MaxPlayers = 2;
    options.CustomProperties = Filter("international");
    ASSERT_TRUE(peer->CreateRoom("", options));
    Frames(2);
    OpenSearch();
    ASSERT_TRUE(me->InRoom());
    EXPECT_EQ(me->CurrentRoom()->Name, peer->CurrentRoom()->Name);
    EXPECT_FALSE(me->IsMasterClient());

    PeerSends(RPSM::MATCH_DONE_EVENT);
    Frames(5);  // the stake's write to the backend
    EXPECT_EQ(PeerCount(RPSM::GAME_READY_EVENT), 1);
    EXPECT_EQ(PeerCount(RPSM::MATCH_DONE_EVENT), 0);
    RPSM::GameStartEventData drawn{PeerActor(), 1};  // the master plays White
    PeerSends(RPSM::GAME_START_EVENT, drawn.ToJson());
    EXPECT_EQ(PeerCount(RPSM::GAME_START_EVENT), 0);
    Seconds(3);
    ASSERT_EQ(matchRecords.size(), 1u);
    EXPECT_EQ(matchRecords[0].MyUnitType, ::UnitType::Black);
}

TEST_F(MatchmakingTest, AnotherRuleVariantNeverMeets) {
    Platform::RealtimeRoomOptions options;
    options.MaxPlayers = 2;
    options.CustomProperties = Filter("american");
    ASSERT_TRUE(peer->CreateRoom("", options));
    Frames(2);
    OpenSearch();
    ASSERT_TRUE(me->InRoom());
    EXPECT_NE(me->CurrentRoom()->Name, peer->CurrentRoom()->Name);
    EXPECT_EQ(me->CurrentRoom()->PlayerCount(), 1);
}

TEST_F(MatchmakingTest, WithoutHalfTheStakeNoReadyIsSentAndTheComputerTakesOverAt20Seconds) {
    account->SetPlayerData({group->HalfBetAmount() - 1});
    OpenSearch();
    ASSERT_TRUE(peer->JoinRandomRoom(Filter("international"), 2));
    Frames(3);
    EXPECT_EQ(PeerCount(RPSM::MATCH_DONE_EVENT), 1);
    EXPECT_EQ(PeerCount(RPSM::GAME_READY_EVENT), 0);
    EXPECT_EQ(account->Coins(), group->HalfBetAmount() - 1);

    Seconds(PlayerSelectionPanel::FALLBACK_SECONDS - 1);
    EXPECT_TRUE(matchRecords.empty());
    EXPECT_TRUE(me->InRoom());
    Seconds(5);  // the fallback, the landing tile, 0.3 s
    ASSERT_EQ(matchRecords.size(), 1u);
    EXPECT_FALSE(me->InRoom());
    EXPECT_EQ(peerSawLeave, 1);
    EXPECT_FALSE(matchRecords[0].IsNetworkMode);
    EXPECT_FALSE(matchRecords[0].VsPlayer);
    const auto fakes = ResourceManager::FakePlayerDatas();
    EXPECT_TRUE(std::any_of(fakes.begin(), fakes.end(), [&](const FakePlayerData& f) {
        return f.name == matchRecords[0].OpponentPlayerData.Name &&
               f.avatarUrl == matchRecords[0].OpponentPlayerData.AvatarUrl;
    }));
    EXPECT_EQ(matchRecords[0].GameRoomGroupInfo->Id(),
              ResourceManager::GameRoomGroupInfos().front().Id());
}

TEST_F(MatchmakingTest, AnOpponentFoundJustBeforeTheLimitWinsOverTheFallback) {
    OpenSearch();
    Seconds(PlayerSelectionPanel::FALLBACK_SECONDS - 0.6);
    ASSERT_TRUE(peer->JoinRandomRoom(Filter("international"), 2));
    Frames(2);
    PeerSends(RPSM::GAME_READY_EVENT);
    Seconds(4);
    ASSERT_EQ(matchRecords.size(), 1u);
    EXPECT_TRUE(matchRecords[0].IsNetworkMode);
}

// The exit button and the back key both leave the room for the menu.
TEST_F(MatchmakingTest, TheExitButtonAndTheBackKeyLeaveTheRoomForTheMenu) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "exit button");
        mainMenuLoads = 0;
        OpenSearch();
        ASSERT_TRUE(me->InRoom());
        if (byKey) {
            backend->InjectBack();
        } else {
            auto exit = Engine::SceneObject::Find("ExitButton");
            ASSERT_TRUE(exit);
            exit->GetComponent<Engine::Button>()->Click();
        }
        Frames(3);
        EXPECT_FALSE(me->InRoom());
        EXPECT_EQ(mainMenuLoads, 1);
        Seconds(25);
        EXPECT_TRUE(matchRecords.empty()) << "the fallback died with the scene";
    }
}

// Without the service nobody can be found: no search is made that could only end against
// the computer. A connection back within the wait lets the search go on.
TEST_F(MatchmakingTest, ASearchWithoutTheServiceGoesBackToTheMenuInsteadOfAComputerMatch) {
    network->TakeUnreachableNotice();
    hub->SetDown(true);
    me->LoseConnection();
    Frames(2);
    OpenSearch();
    Seconds(RPSM::CONNECT_WAIT_SECONDS + 0.5f);
    EXPECT_FALSE(me->InRoom());
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_TRUE(network->TakeUnreachableNotice()) << "the menu is told why";
    Seconds(PlayerSelectionPanel::FALLBACK_SECONDS);
    EXPECT_TRUE(matchRecords.empty()) << "no match against the computer";
}

TEST_F(MatchmakingTest, AConnectionLostDuringTheSearchEndsItWithoutAComputerMatch) {
    OpenSearch();
    ASSERT_TRUE(me->InRoom());
    hub->SetDown(true);
    me->LoseConnection();
    Frames(3);
    EXPECT_EQ(mainMenuLoads, 1);
    Seconds(PlayerSelectionPanel::FALLBACK_SECONDS + 1);
    EXPECT_TRUE(matchRecords.empty());
    EXPECT_EQ(mainMenuLoads, 1) << "left once";
    network->TakeUnreachableNotice();
}

TEST_F(MatchmakingTest, ASearchOpenedWhileTheConnectionIsBackWithinTheWaitGoesOn) {
    me->Disconnect();
    Frames(2);
    OpenSearch();  // the search asks for the connection at once
    EXPECT_EQ(mainMenuLoads, 0);
    EXPECT_TRUE(me->IsConnected());
    EXPECT_TRUE(me->InRoom()) << "the search went on once connected";
    Seconds(PlayerSelectionPanel::FALLBACK_SECONDS + 4);
    ASSERT_EQ(matchRecords.size(), 1u) << "connected but alone: the computer, as before";
    EXPECT_FALSE(matchRecords[0].IsNetworkMode);
}

// With the server's wallet a room of a variant and a stake group is refereed: the match
// opens once matchStarted names the colours, and the server's stand.
class RefereedMatchmakingTest : public MatchmakingTest {
protected:
    std::shared_ptr<Platform::InProcessBackend> MakeBackend() override {
        return std::make_shared<Platform::InProcessBackend>(
            Platform::InProcessBackend::WithServerWallet());
    }
    Platform::InProcessRealtimeHub::Settings HubSettings() override {
        Platform::InProcessRealtimeHub::Settings settings;
        if (!referees) return settings;
        for (const Rule& rule : ::Rules::Default()) settings.Matches.Variants.push_back(rule);
        for (const auto& each : ResourceManager::GameRoomGroupInfos())
            settings.Matches.Stakes[each.Id()] = each.BetAmount();
        return settings;
    }
    // The peer is master; me joins through the search, and the peer draws `peerColour` for
    // itself (0 Black, 1 White).
    void JoinAndDraw(int peerColour) {
        peer->MatchStarted.Add([this](const Platform::RealtimeMatchStart& s) { peerStarts.push_back(s); });
        Platform::RealtimeRoomOptions options;
        options.MaxPlayers = 2;
        options.CustomProperties = Filter("international");
        ASSERT_TRUE(peer->CreateRoom("", options));
        Frames(2);
        OpenSearch();
        ASSERT_TRUE(me->InRoom());
        PeerSends(RPSM::MATCH_DONE_EVENT);
        Frames(5);
        ASSERT_EQ(PeerCount(RPSM::GAME_READY_EVENT), 1);
        PeerSends(RPSM::GAME_START_EVENT, RPSM::GameStartEventData{PeerActor(), peerColour}.ToJson());
    }
    bool referees = true;
    std::vector<Platform::RealtimeMatchStart> peerStarts;
};

TEST_F(RefereedMatchmakingTest, TheMatchOpensWithTheServersColours) {
    JoinAndDraw(1);  // the master plays White
    ASSERT_EQ(peerStarts.size(), 1u) << "the hub referees the room";
    ASSERT_TRUE(me->CurrentMatchStart());
    EXPECT_EQ(me->CurrentMatchStart()->BlackActor, MyActor());
    Seconds(3);
    ASSERT_EQ(matchRecords.size(), 1u);
    EXPECT_EQ(matchRecords[0].MyUnitType, ::UnitType::Black);
}

class UnrefereedWalletMatchmakingTest : public RefereedMatchmakingTest {
protected:
    void SetUp() override {
        referees = false;
        RefereedMatchmakingTest::SetUp();
    }
};

TEST_F(UnrefereedWalletMatchmakingTest, WithoutMatchStartedTheMatchOpensAfterTheWaitWithTheDrawnColours) {
    JoinAndDraw(0);  // the master plays Black
    Seconds(3);
    EXPECT_TRUE(matchRecords.empty()) << "the server's colours are waited for";
    Seconds(RPSM::MATCH_START_WAIT_SECONDS);
    ASSERT_EQ(matchRecords.size(), 1u);
    EXPECT_EQ(matchRecords[0].MyUnitType, ::UnitType::White);
}

TEST_F(UnrefereedWalletMatchmakingTest, AResultBeforeTheStartCallsTheMatchOffAndGoesBackToTheMenu) {
    JoinAndDraw(0);
    // What the server says when a half of the stake cannot be held.
    Platform::RealtimeMatchResult refused;
    refused.Reason = "stakeRefused";
    refused.Detail = "a player cannot pay";
    me->MatchEnded.Invoke(refused);
    Frames(3);
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_FALSE(me->InRoom());
    Seconds(RPSM::MATCH_START_WAIT_SECONDS + 1);
    EXPECT_TRUE(matchRecords.empty()) << "no match opens after a call-off";
}

TEST(ColourForThisDeviceTest, TheServersColourStandsWhereItNamesThisActor) {
    const int me = 2;
    auto start = [](int black, int white) {
        Platform::RealtimeMatchStart s;
        s.BlackActor = black;
        s.WhiteActor = white;
        return std::optional<Platform::RealtimeMatchStart>(s);
    };
    struct Case {
        ::UnitType drawn;
        std::optional<Platform::RealtimeMatchStart> server;
        ::UnitType expected;
        const char* what;
    } cases[] = {
        {::UnitType::Black, std::nullopt, ::UnitType::Black, "no notice: the drawn colour"},
        {::UnitType::White, start(1, me), ::UnitType::White, "agreeing"},
        {::UnitType::White, start(me, 1), ::UnitType::Black, "disagreeing: the server's"},
        {::UnitType::Black, start(1, me), ::UnitType::White, "disagreeing the other way"},
        {::UnitType::White, start(1, 3), ::UnitType::White, "names another actor: the drawn one"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RPSM::ColourForThisDevice(c.drawn, c.server, me), c.expected) << c.what;
}

TEST(GameStartEventDataTest, ReadsMissingMembersAsZeroAndRefusesOtherShapes) {
    using Data = RPSM::GameStartEventData;
    auto full = Data::FromJson("{\"_unitType\":1,\"_realtimeId\":7}");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->RealtimeId(), 7);
    EXPECT_EQ(full->UnitType(), 1);
    auto empty = Data::FromJson("{}");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->RealtimeId(), 0);
    EXPECT_EQ(empty->UnitType(), 0);
    for (const char* bad : {"", "[1,2]", "{\"_unitType\":\"1\"}", "{\"_realtimeId\":1e30}", "nul"})
        EXPECT_FALSE(Data::FromJson(bad)) << bad;
}

}  // namespace
}  // namespace OnlineTests
