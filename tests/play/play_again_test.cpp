// The online game-over panel and the rematch.
#include "online_fixture.h"
#include "platform/widgets/text.h"

namespace OnlineTests {
namespace {

using NLM = NetworkLevelManager;

class PlayAgainTest : public OnlineTest {
protected:
    // A match won on the opponent's time-out, the online panel up.
    void WinOnTime() {
        MeetInRoom(true);
        StartOnlineMatch(::UnitType::Black);
        StartHandshake();
        PlayMyMoveAndCloseTheBarrier();
        PeerSends(NLM::TIME_UP_REQUEST_CODE);
        ASSERT_EQ(overs.size(), 1u);
        Frames(10);
        panel = OnlinePanel();
        ASSERT_TRUE(panel->Showing());
    }
    int InterstitialShows() const {
        int shows = 0;
        for (const auto& ad : banners->interstitials) shows += ad->shows;
        return shows;
    }
    Handle<MultiPlayer::GameOverPanel> panel;
};

TEST_F(PlayAgainTest, BothAskingRestartsTheSameMatchAndTakesHalfTheStakeAgain) {
    WinOnTime();
    EXPECT_EQ(panel->Status(), "");
    const std::int32_t coins = account->Coins();
    ASSERT_TRUE(panel->WantPlayAgainButton()->Click());
    Frames(2);
    EXPECT_EQ(panel->Status(), MultiPlayer::GameOverPanel::STATUS_WAITING);
    EXPECT_FALSE(panel->WantPlayAgainButton()->interactable);
    EXPECT_FALSE(panel->MenuButton()->interactable);
    EXPECT_EQ(PeerCount(NLM::WANT_TO_PLAY_AGAIN_REQUEST_CODE), 1);
    Seconds(3);
    EXPECT_EQ(LevelManager::Instance(), level) << "one device asking never restarts";

    PeerSends(NLM::WANT_TO_PLAY_AGAIN_REQUEST_CODE, std::string());
    EXPECT_EQ(PeerCount(NLM::RESTART_REQUEST_CODE), 1);
    Frames(5);
    Handle<LevelManager> again = LevelManager::Instance();
    ASSERT_TRUE(again);
    EXPECT_NE(again, level);
    EXPECT_EQ(account->Coins(), coins - data.GameRoomGroupInfo->HalfBetAmount());
    const GameStartUpData& record = again->GameStartUpData();
    EXPECT_TRUE(record.IsNetworkMode);
    EXPECT_EQ(record.MyUnitType, data.MyUnitType);
    EXPECT_EQ(record.GameProgress, data.GameProgress) << "the same progress object";
    EXPECT_TRUE(me->InRoom());
    // The new scene asks for the start in the same room.
    const int before = PeerCount(NLM::GAME_START_REQUEST_CODE);
    Seconds(1.5);
    EXPECT_GT(PeerCount(NLM::GAME_START_REQUEST_CODE), before);
}

// The player who has not asked yet is told that the other one has; once both asked, the
// rematch starts as always.
TEST_F(PlayAgainTest, TheOtherPlayerIsToldWhenTheirOpponentWantsARematch) {
    WinOnTime();
    PeerSends(NLM::WANT_TO_PLAY_AGAIN_REQUEST_CODE, std::string());
    EXPECT_EQ(panel->Status(), MultiPlayer::GameOverPanel::STATUS_OPPONENT_WANTS_REMATCH);
    EXPECT_TRUE(panel->WantPlayAgainButton()->interactable);
    EXPECT_EQ(LevelManager::Instance(), level);
    ASSERT_TRUE(panel->WantPlayAgainButton()->Click());
    Frames(5);
    EXPECT_EQ(PeerCount(NLM::RESTART_REQUEST_CODE), 1);
    EXPECT_NE(LevelManager::Instance(), level) << "both asked: the rematch loads";
}

TEST_F(PlayAgainTest, TheOpponentLeavingDuringTheWaitShowsWhyAndReturnsToTheMenu) {
    WinOnTime();
    panel->OnClickWantToPlayAgain();
    Frames(2);
    peer->LeaveRoom();
    Frames(3);
    EXPECT_EQ(panel->Status(), MultiPlayer::GameOverPanel::STATUS_GONE);
    EXPECT_EQ(mainMenuLoads, 0);
    Seconds(MultiPlayer::GameOverPanel::GIVE_UP_SECONDS + 0.2);
    EXPECT_EQ(mainMenuLoads, 1);
}

TEST_F(PlayAgainTest, TheMenuButtonLeavesTheRoomSoTheOtherDeviceIsTold) {
    WinOnTime();
    panel->OnClickMainMenu();
    Frames(3);
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_FALSE(me->InRoom());
    EXPECT_EQ(peerSawLeave, 1);
}

// No advert may cover an online board (its clock runs on the other device too): the match's
// interstitial waits for the player to leave, and a rematch drops it.
TEST_F(PlayAgainTest, TheMatchAdvertWaitsUntilThePlayerLeavesTheResult) {
    WinOnTime();
    Seconds(LevelManager::GAME_OVER_AD_DELAY + 5);
    EXPECT_EQ(InterstitialShows(), 0) << "the panel stays free for a rematch";
    panel->OnClickMainMenu();
    Frames(3);
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_EQ(InterstitialShows(), 1);
}

TEST_F(PlayAgainTest, ARematchStartsWithNoAdvertOverItsBoard) {
    WinOnTime();
    ASSERT_TRUE(panel->WantPlayAgainButton()->Click());
    Seconds(LevelManager::GAME_OVER_AD_DELAY + 1);
    PeerSends(NLM::WANT_TO_PLAY_AGAIN_REQUEST_CODE, std::string());
    Frames(5);
    Handle<LevelManager> again = LevelManager::Instance();
    ASSERT_TRUE(again);
    ASSERT_NE(again, level);
    Seconds(LevelManager::GAME_OVER_AD_DELAY + 1);
    EXPECT_EQ(InterstitialShows(), 0);
}

TEST_F(PlayAgainTest, ThePanelShowsTheStakeForALossAsForAWin) {
    MeetInRoom(true);
    StartOnlineMatch(::UnitType::Black);
    StartHandshake();
    Seconds(31);  // my time-out
    Frames(10);
    panel = OnlinePanel();
    ASSERT_TRUE(panel->Showing());
    EXPECT_FALSE(panel->MViewModel().IsWin);
    auto coin = Engine::SceneObject::Find("CoinText");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->GetComponent<Engine::Text>()->text,
              std::to_string(data.GameRoomGroupInfo->BetAmount()));
    // Only the loss's group, in the same words as the local panel's.
    auto won = panel->sceneObject().FindChild("WinGroup");
    auto lost = panel->sceneObject().FindChild("LostGroup");
    ASSERT_TRUE(won && lost);
    EXPECT_FALSE(won->ActiveInHierarchy());
    EXPECT_TRUE(lost->ActiveInHierarchy());
    EXPECT_EQ(lost->FindChild("Title")->GetComponent<Engine::Text>()->text, "You Lost");
    EXPECT_EQ(lost->FindChild("Caption")->GetComponent<Engine::Text>()->text, "Stake lost");
    // And the same pictures: the result's piece (crowned only for a win) and the coin.
    EXPECT_TRUE(lost->FindChild("Piece"));
    EXPECT_FALSE(lost->FindChild("Crown"));
    EXPECT_TRUE(won->FindChild("Piece"));
    EXPECT_TRUE(won->FindChild("Crown"));
    auto coinPicture = panel->sceneObject().FindChild("Card")->FindChild("Coin");
    ASSERT_TRUE(coinPicture);
    EXPECT_TRUE(coinPicture->ActiveInHierarchy());
}

}  // namespace
}  // namespace OnlineTests
