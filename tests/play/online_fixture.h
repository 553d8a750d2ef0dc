#pragma once
// The level tests' headless runtime, with a guest account logged in on the in-process
// backend and two participants of one in-process realtime hub: "me" is the client of the
// device under test, which its scenes are given; "peer" is the other device, driven by the test
// itself, which raises what the other device's game would raise and records everything it receives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/multi_player_game_over_panel.h"
#include "level_fixture.h"
#include "match/board_conversions.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "platform/realtime/in_process_hub.h"
#include "platform/services/reachability.h"
#include "platform/widgets/button.h"
#include "play/network_level_manager.h"
#include "play/network_move_utils.h"
#include "play/realtime_network_manager.h"
#include "rules/corner_move_calculator.h"

namespace OnlineTests {

using namespace LevelTests;
using Platform::RealtimeEventContent;

struct Received {
    std::uint8_t code;
    RealtimeEventContent content;
    int sender;
};

class OnlineTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        Auth::AuthManager::SetPlayer(nullptr);
        Platform::SetReachability(std::make_shared<Platform::AlwaysOnReachability>());
        Platform::SetGameBackend(MakeBackend());
        hub = Platform::InProcessRealtimeHub::Make(HubSettings());
        me = hub->NewClient();
        peer = hub->NewClient();
        matchRealtime = me;

        // A guest account; its login hands the realtime credentials to "me".
        bool done = false;
        Auth::AuthManager::LogInAsGuest(
            MakeTask<Auth::BackendErrorOpt>([&done](Auth::BackendErrorOpt) { done = true; }));
        for (int i = 0; i < 200 && !done; ++i) Frames(1);
        ASSERT_TRUE(done && Auth::AuthManager::Player()) << "no guest login";
        account = Auth::AuthManager::Player();
        Auth::AuthManager::ApplyRealtimeCredentials(*me);

        Platform::RealtimeAuthValues peerAuth;
        peerAuth.UserId = "peer-account";
        peerAuth.Parameters = {{"username", "peer-account"}, {"token", "peer-token"}};
        peer->SetAuthValues(peerAuth);
        peer->SetLocalNickName("Peer");
        peer->EventReceived.Add(
            [this](std::uint8_t code, const RealtimeEventContent& content, int sender) {
                peerGot.push_back({code, content, sender});
            });
        peer->PlayerLeftRoom.Add([this](const Platform::RealtimePlayerHandle&) { ++peerSawLeave; });
        ASSERT_TRUE(me->Connect("1.0"));
        ASSERT_TRUE(peer->Connect("1.0"));
        Frames(2);
        ASSERT_TRUE(me->InLobby() && peer->InLobby());
    }

    void TearDown() override {
        LevelTest::TearDown();
        matchRealtime.reset();
        peer.reset();
        me.reset();
        hub.reset();
        Platform::SetGameBackend(nullptr);
        Platform::SetReachability(nullptr);
    }

    // The backend the device logs in to; by default one keeping the coins on the device.
    virtual std::shared_ptr<Platform::InProcessBackend> MakeBackend() {
        return std::make_shared<Platform::InProcessBackend>();
    }
    // The hub's settings; by default it referees no room.
    virtual Platform::InProcessRealtimeHub::Settings HubSettings() { return {}; }

    // The two clients in one two-seat room; the creator is the master client.
    void MeetInRoom(bool meMaster, const Platform::RealtimeProperties& properties = {}) {
        auto& creator = meMaster ? *me : *peer;
        auto& joiner = meMaster ? *peer : *me;
        Platform::RealtimeRoomOptions options;
        options.MaxPlayers = 2;
        options.CustomProperties = properties;
        ASSERT_TRUE(creator.CreateRoom("", options));
        Frames(2);
        ASSERT_TRUE(creator.InRoom());
        ASSERT_TRUE(joiner.JoinRoom(creator.CurrentRoom()->Name));
        Frames(2);
        ASSERT_EQ(me->CurrentRoom()->PlayerCount(), 2);
        ASSERT_EQ(me->IsMasterClient(), meMaster);
    }

    int PeerActor() const { return peer->LocalPlayer()->ActorNumber; }
    int MyActor() const { return me->LocalPlayer()->ActorNumber; }

    // Opens the match scene of an online match against the peer, as matchmaking would.
    void StartOnlineMatch(::UnitType mine, const std::string& ruleId = "international") {
        GameManager::SetSelectedRule(*::Rules::Default().Find(ruleId));
        const auto groups = ResourceManager::GameRoomGroupInfos();
        data = {};
        data.IsNetworkMode = true;
        data.MyUnitType = mine;
        data.GameRoomGroupInfo = std::make_shared<GameRoomGroupGroupInfo>(groups.front());
        data.GameProgress = std::make_shared<::GameProgress>(me);
        data.OpponentPlayerData =
            GameStartUpData::PlayerData::FromRealtimePlayer(me->CurrentRoom()->Player(PeerActor()));
        GameManager::StartTheGame(data);
        Frames(1);
        level = LevelManager::Instance();
        ASSERT_TRUE(level);
        handler = level->GameHandler();
        network = level->NetworkLevelManager();
        ASSERT_TRUE(network && network->Initialized());
        overs.clear();
        handler->GameOver().Add([this](const GameHandlerGameOverResult& r) { overs.push_back(r); });
        turnStarts.clear();
        handler->TurnStart().Add([this](Handle<IPlayer> p) { turnStarts.push_back(p); });
    }

    // The peer raises an event; the frames after it deliver it.
    void PeerSends(std::uint8_t code, const RealtimeEventContent& content = std::monostate{}) {
        ASSERT_TRUE(peer->RaiseEvent(code, content));
        Frames(2);
    }

    // The peer's start request; with me as master the match then starts.
    void StartHandshake() {
        PeerSends(NetworkLevelManager::GAME_START_REQUEST_CODE);
        ASSERT_TRUE(network->GameStarted());
    }

    int PeerCount(std::uint8_t code) const {
        int n = 0;
        for (const Received& r : peerGot) n += r.code == code;
        return n;
    }
    const Received* PeerLast(std::uint8_t code) const {
        for (auto it = peerGot.rbegin(); it != peerGot.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }

    // The legal moves of a side on the board of the device under test.
    std::vector<MoveInfo> LegalMoves(::UnitType side) {
        ::Rule rule = *GameManager::SelectedRule();
        CornerMoveCalculator calculator(rule);
        BoardData model = ExtensionFunctions::ToBoardData(*level->Board());
        calculator.SetBoard(model);
        auto found = calculator.GetMoves(side);
        calculator.SetBoard(nullptr);
        std::vector<MoveInfo> all;
        for (auto& perPiece : ExtensionFunctions::FromMoveInfoData(*level->Board(), found))
            for (MoveInfo& info : perPiece) all.push_back(info);
        return all;
    }

public:
    // The text the other device would send for one of its legal moves.
    std::string PeerMoveText(::UnitType peerSide) {
        const auto legal = LegalMoves(peerSide);
        EXPECT_FALSE(legal.empty());
        MoveRequest request;
        request.Unit = legal.front().Unit;
        request.Moves = legal.front().Moves;
        return MoveUtils::GetEncodedMoveRequest(request);
    }

protected:
    // My turn: one legal move tapped, its animation, then the turn barrier closed by the peer.
    void PlayMyMoveAndCloseTheBarrier() {
        ASSERT_TRUE(TapRandomMove(*Me()));
        Seconds(4);
        ASSERT_NE(PeerLast(NetworkLevelManager::TURN_END_REQUEST_CODE), nullptr);
        PeerSends(NetworkLevelManager::TURN_END_REQUEST_CODE, std::int32_t(MyActor()));
    }

    Handle<MultiPlayer::GameOverPanel> OnlinePanel() const {
        return HandleCast<MultiPlayer::GameOverPanel>(
            level->UIManager()->MultiPlayerGameOverPanel());
    }

    std::shared_ptr<Platform::InProcessRealtimeHub> hub;
    std::shared_ptr<Platform::InProcessRealtimeClient> me;
    std::shared_ptr<Platform::InProcessRealtimeClient> peer;
    std::vector<Received> peerGot;
    int peerSawLeave = 0;
    Handle<NetworkLevelManager> network;
    std::vector<GameHandlerGameOverResult> overs;
    std::vector<Handle<IPlayer>> turnStarts;
};

}  // namespace OnlineTests
