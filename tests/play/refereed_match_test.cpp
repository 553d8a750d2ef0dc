// An online match in a room the hub referees, as the server does: the game's moves are
// accepted, the peer's illegal move never reaches this device, and the referee's clock and
// result end the match here.
#include "match_rules/referee/match_wire.h"
#include "online_fixture.h"

namespace OnlineTests {
namespace {

using NLM = NetworkLevelManager;
using namespace std::chrono_literals;

class RefereedMatchTest : public OnlineTest {
protected:
    // The game's own variants and stake groups; a short turn on the hub's (real) clock.
    Platform::InProcessRealtimeHub::Settings HubSettings() override {
        Platform::InProcessRealtimeHub::Settings settings;
        for (const Rule& rule : ::Rules::Default()) settings.Matches.Variants.push_back(rule);
        for (const auto& group : ResourceManager::GameRoomGroupInfos())
            settings.Matches.Stakes[group.Id()] = group.BetAmount();
        settings.MatchSettings.TurnTime = 1500ms;
        settings.MatchSettings.Grace = 0ms;
        settings.MatchSettings.FirstTurnExtra = 0ms;
        return settings;
    }
    // Me (the master) Black against the peer in a refereed room of the first group.
    void StartRefereed() {
        const auto groups = ResourceManager::GameRoomGroupInfos();
        MeetInRoom(true, {{"GameRoomGroupId", groups.front().Id()}, {"BoardSize", "international"}});
        me->EventRefused.Add([this](const Platform::RealtimeEventRefusal& r) { myRefusals.push_back(r.Reason); });
        peer->EventRefused.Add([this](const Platform::RealtimeEventRefusal& r) { peerRefusals.push_back(r.Reason); });
        peer->MatchEnded.Add([this](const Platform::RealtimeMatchResult& r) { peerResults.push_back(r); });
        ASSERT_TRUE(me->RaiseEvent(103, MatchReferee::EncodeColourDraw({MyActor(), 0})));
        Frames(2);
        StartOnlineMatch(::UnitType::Black);
        StartHandshake();
    }
    std::vector<std::string> myRefusals, peerRefusals;
    std::vector<Platform::RealtimeMatchResult> peerResults;
};

TEST_F(RefereedMatchTest, TheGamesMovesPassThePeersIllegalOneNeverArrivesAndTheRefereesClockEndsTheMatch) {
    StartRefereed();
    ASSERT_TRUE(TapRandomMove(*Me()));
    Frames(2);
    ASSERT_NE(PeerLast(NLM::MOVE_CODE), nullptr);
    EXPECT_TRUE(myRefusals.empty());
    Seconds(4);
    PeerSends(NLM::TURN_END_REQUEST_CODE, std::int32_t(MyActor()));
    ASSERT_EQ(turnStarts.back(), level->OpponentPlayer());

    // My own piece, moved by the peer: refused to the peer, unseen here.
    const std::string mine = PeerMoveText(::UnitType::Black);
    PeerSends(NLM::MOVE_CODE, mine);
    ASSERT_EQ(peerRefusals.size(), 1u);
    EXPECT_EQ(peerRefusals[0], "notYourPiece");
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_TRUE(overs.empty());

    // The peer never moves: once its turn has run out on the referee's clock, the next
    // request the hub handles ends the match, here as a win.
    std::this_thread::sleep_for(1600ms);
    hub->ExpireLostSeats();
    Frames(3);
    ASSERT_EQ(peerResults.size(), 1u);
    EXPECT_EQ(peerResults[0].Reason, "timeUp");
    EXPECT_EQ(peerResults[0].Winner, MyActor());
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    EXPECT_EQ(account->PlayerStatics().GameWon, 1);
    Frames(10);
    ASSERT_TRUE(OnlinePanel()->Showing());
    EXPECT_TRUE(OnlinePanel()->MViewModel().IsWin);
    // The panel shows what the server decided: its reason and the coins it paid.
    EXPECT_EQ(OnlinePanel()->MViewModel().Reason, "Time up");
    EXPECT_EQ(OnlinePanel()->CoinsText(), std::to_string(peerResults[0].CoinsMoved));
}

}  // namespace
}  // namespace OnlineTests
