// The match screen over a real match on the virtual clock: the referee's turn time reaches
// the tiles through the players, and a match that ends by the clock opens the result.
#include <cmath>

#include "match_screen_fixture.h"

namespace MatchScreenTests {
namespace {

using MatchCountdownTest = MatchScreenTest;

TEST_F(MatchCountdownTest, TileOfThePlayerToMoveCountsDownTheTurn) {
    RealMatch match(::UnitType::Black, "Ann", "Bob");
    UIManager::Instance()->Init();
    Handle<AvatarUI> mine = screen.gamePlayPanel->PlayerAvatar();
    Handle<AvatarUI> theirs = screen.gamePlayPanel->OpponentAvatar();
    match.handler->StartTheGame();
    Seconds(1);
    EXPECT_TRUE(Running(mine));
    EXPECT_TRUE(Idle(theirs));
    EXPECT_FALSE(FadeShown()) << "Black, the local player, moves first";

    for (float at : {5.0f, 12.0f, 21.0f, 29.5f}) {
        SCOPED_TRACE(at);
        Seconds(at - float(Engine::Time::time()));
        const float left = match.handler->TurnTime() - match.handler->TurnElapsedTime();
        ASSERT_GE(match.handler->TurnElapsedTime(), 0);
        // The tile shows the last frame's value: at most one frame behind the referee.
        EXPECT_LE(std::abs(float(CountValue(mine)) - left), 1.0f) << "left " << left;
        EXPECT_NEAR(mine->Value(), left / 30, kStep / 30 + 1e-4);
        EXPECT_EQ(CountOf(theirs), "30") << "the idle tile does not count";
    }
}

TEST_F(MatchCountdownTest, OpponentsTurnDimsTheScreenAndCountsOnTheTopTile) {
    // A local White player: Black, the opponent, moves first.
    RealMatch match(::UnitType::White, "Ann", "Bob");
    UIManager::Instance()->Init();
    match.handler->StartTheGame();
    Seconds(3);
    EXPECT_TRUE(FadeShown());
    Handle<AvatarUI> theirs = screen.gamePlayPanel->OpponentAvatar();
    EXPECT_TRUE(Running(theirs));
    EXPECT_EQ(NameOf(theirs), "Ann");
    EXPECT_LE(std::abs(CountValue(theirs) - 27), 1);
    EXPECT_FALSE(Running(screen.gamePlayPanel->PlayerAvatar()));
}

TEST_F(MatchCountdownTest, TimeUpEndsOnTheLossPanelWithBothCountdownsStopped) {
    RealMatch match(::UnitType::Black, "Ann", "Bob");
    UIManager::Instance()->Init();
    match.handler->StartTheGame();
    Seconds(31);
    ASSERT_EQ(match.handler->CurrentState(), GameHandlerState::Over);
    EXPECT_TRUE(screen.gameOverPanel->Showing());
    EXPECT_FALSE(screen.gameOverPanel->MViewModel().IsWin) << "Black ran out of time";
    EXPECT_TRUE(screen.gameOverPanel->sceneObject().FindChild("LostGroup")->ActiveSelf());
    for (const auto& tile :
         {screen.gamePlayPanel->PlayerAvatar(), screen.gamePlayPanel->OpponentAvatar()}) {
        EXPECT_TRUE(Idle(tile));
        EXPECT_FALSE(tile->Active());
    }
    const std::string frozen = CountOf(screen.gamePlayPanel->PlayerAvatar());
    Seconds(2);
    EXPECT_EQ(CountOf(screen.gamePlayPanel->PlayerAvatar()), frozen);
}

TEST_F(MatchCountdownTest, LeavingTheSceneMidTurnLeavesNothingBehind) {
    RealMatch match(::UnitType::Black, "Ann", "Bob");
    UIManager::Instance()->Init();
    match.handler->StartTheGame();
    Seconds(2);
    Engine::SceneManager::LoadScene("MainMenu");
    Frames(3);
    EXPECT_FALSE(UIManager::Instance());
    EXPECT_FALSE(ILevelManager::GameOver.HasListeners());
    EXPECT_NO_THROW(ILevelManager::GameOver.Invoke(true));
}

}  // namespace
}  // namespace MatchScreenTests
