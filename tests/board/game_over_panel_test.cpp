// The local game-over panel and the match screen's owner: which panel the result opens,
// what it shows, and its restart and menu buttons.
#include "match_screen_fixture.h"
#include "platform/services/errors.h"

namespace MatchScreenTests {
namespace {

class GameOverPanelTest : public MatchScreenTest {
protected:
    void SetUp() override {
        MatchScreenTest::SetUp();
        MakeFakeMatch(::UnitType::Black, "Ann", "", "Bob", "", 250);
        UIManager::Instance()->Init();
        panel = screen.gameOverPanel;
    }
    bool Shown(const std::string& group) const {
        return panel->sceneObject().FindChild(group)->ActiveInHierarchy();
    }
    std::string CoinText() const {
        return panel->sceneObject().FindChild("CoinText")->GetComponent<Engine::Text>()->text;
    }
    Handle<SinglePlayer::GameOverPanel> panel;
};

// An online panel stand-in, to see which one the screen opens.
class OnlinePanel : public GameOverPanelBase {};

TEST_F(GameOverPanelTest, SaysWhatReallyHappenedToTheCoins) {
    // The room group's stake is 250 throughout: the panel shows only coins that moved.
    struct Case {
        const char* what;
        bool win;
        std::int32_t stakeTaken, coinsWon;
        const char* caption;
        const char* coins;  // empty: no amount shown
    };
    for (const Case& c : {
             Case{"offline loss: no stake was taken", false, 0, 0, "No coins were won or lost", ""},
             Case{"online loss: the half stake is gone", false, 125, 0, "Stake lost", "125"},
             Case{"a win pays the whole stake", true, 125, 250, "Coins won", "250"},
             Case{"a win whose credit was refused", true, 0, 0, "No coins were won or lost", ""},
         }) {
        SCOPED_TRACE(c.what);
        levelManager->data.StakeTaken = c.stakeTaken;
        levelManager->coinsWon = c.coinsWon;
        if (panel->Showing()) panel->Hide(false, nullptr);
        ILevelManager::GameOver.Invoke(c.win);
        EXPECT_TRUE(panel->Showing());
        EXPECT_EQ(panel->MViewModel().IsWin, c.win);
        EXPECT_EQ(Shown("WinGroup"), c.win);
        EXPECT_EQ(Shown("LostGroup"), !c.win);
        const char* group = c.win ? "WinGroup" : "LostGroup";
        EXPECT_EQ(panel->sceneObject()
                      .FindChild(group)
                      ->FindChild("Caption")
                      ->GetComponent<Engine::Text>()
                      ->text,
                  c.caption);
        const bool amount = *c.coins != 0;
        EXPECT_EQ(Shown("CoinText"), amount);
        EXPECT_EQ(Shown("Coin"), amount);
        if (amount) {
            EXPECT_EQ(CoinText(), c.coins);
        }
    }
}

// Two people on one device: the panel names the winner by turn order, never "You Won!" or
// "You Lost" (the device is both players); the player on the device's own colour varies.
TEST_F(GameOverPanelTest, OnOneDeviceItNamesTheWinner) {
    levelManager->data.VsPlayer = true;
    struct Case {
        ::UnitType mine;
        bool myWin;
        const char* title;
    };
    for (const Case& c : {Case{::UnitType::Black, true, "Player 1 wins"},
                          Case{::UnitType::Black, false, "Player 2 wins"},
                          Case{::UnitType::White, true, "Player 2 wins"},
                          Case{::UnitType::White, false, "Player 1 wins"}}) {
        SCOPED_TRACE(c.title);
        levelManager->data.MyUnitType = c.mine;
        if (panel->Showing()) panel->Hide(false, nullptr);
        ILevelManager::GameOver.Invoke(c.myWin);
        EXPECT_TRUE(Shown("WinGroup"));
        EXPECT_FALSE(Shown("LostGroup"));
        auto title = panel->sceneObject().FindChild("WinGroup")->FindChild("Title");
        EXPECT_EQ(title->GetComponent<Engine::Text>()->text, c.title);
    }
    // Against the computer the device's own result is back.
    levelManager->data.VsPlayer = false;
    levelManager->data.MyUnitType = ::UnitType::Black;
    panel->Hide(false, nullptr);
    ILevelManager::GameOver.Invoke(false);
    EXPECT_TRUE(Shown("LostGroup"));
}

TEST_F(GameOverPanelTest, OpensWithItsAnimation) {
    ILevelManager::GameOver.Invoke(true);
    ASSERT_TRUE(panel->anim);
    EXPECT_TRUE(panel->anim->IsPlaying());
    Seconds(0.3f);
    EXPECT_FALSE(panel->anim->IsPlaying());
    EXPECT_TRUE(panel->Showing());
}

TEST_F(GameOverPanelTest, OnlineMatchOpensTheOnlinePanelInstead) {
    levelManager->data.IsNetworkMode = true;
    Platform::LogCapture log;
    ILevelManager::GameOver.Invoke(true);
    EXPECT_FALSE(panel->Showing()) << "no online panel yet: nothing is shown";
    EXPECT_TRUE(log.Contains("no online game-over panel"));

    Handle<SceneObject> onlineObject = SceneObject::Create("Online", screen.canvas);
    onlineObject->SetActive(false);
    Handle<OnlinePanel> online = onlineObject->AddComponent<OnlinePanel>();
    screen.uiManager->SetMultiPlayerGameOverPanel(online);
    ILevelManager::GameOver.Invoke(false);
    EXPECT_TRUE(online->Showing());
    EXPECT_FALSE(online->MViewModel().IsWin);
    EXPECT_FALSE(panel->Showing());
}

TEST_F(GameOverPanelTest, RestartLoadsTheSameMatchOnce) {
    levelManager->data.VsPlayer = true;
    const auto group = levelManager->data.GameRoomGroupInfo;
    int loadRequests = 0;
    const EventToken token = GameManager::BeforeSceneLoaded.Add(
        [&](Scene scene, const std::any&) { loadRequests += scene == Scene::MainScene ? 1 : 0; });
    ILevelManager::GameOver.Invoke(true);
    Seconds(0.3f);
    // A double tap: both land in the frame before the scene is replaced.
    const Engine::Rect r =
        screen.restartButton->sceneObject().GetComponent<Engine::RectTransform>()->ScreenRect();
    backend->InjectTap({r.x + r.w / 2, r.y + r.h / 2});
    backend->InjectTap({r.x + r.w / 2, r.y + r.h / 2});
    Frames(2);
    GameManager::BeforeSceneLoaded.Remove(token);
    EXPECT_EQ(loadRequests, 1) << "a double tap asks for one load";
    EXPECT_EQ(mainSceneLoads, 1);
    const GameStartUpData& replayed = GameManager::Instance()->LastGameStartUpData();
    EXPECT_TRUE(replayed.VsPlayer);
    EXPECT_EQ(replayed.MyUnitType, ::UnitType::Black);
    EXPECT_EQ(replayed.GameRoomGroupInfo, group);
    EXPECT_FALSE(levelManager) << "the match scene was replaced";
}

TEST_F(GameOverPanelTest, MainMenuLeavesThroughTheLevelManagerOnce) {
    ILevelManager::GameOver.Invoke(false);
    Seconds(0.3f);
    Tap(screen.mainMenuButton);
    Tap(screen.mainMenuButton);
    EXPECT_EQ(levelManager->cancels, 1);
    EXPECT_EQ(mainSceneLoads, 0);
}

TEST_F(GameOverPanelTest, ButtonsDoNothingWithoutALevelManager) {
    ILevelManager::SetInstance({});
    EXPECT_NO_THROW(panel->OnClickRestart());
    EXPECT_NO_THROW(panel->OnClickMainMenu());
    Frames(1);
    EXPECT_EQ(mainSceneLoads, 0);
    EXPECT_EQ(levelManager->cancels, 0);
}

// The owner -----------------------------------------------------------------------------------

TEST_F(MatchScreenTest, ScreenCannotStartWithoutALevelManager) {
    EXPECT_THROW(UIManager::Instance()->Init(), InvalidOperationError);
    EXPECT_FALSE(UIManager::Instance()->Initialized());
}

TEST_F(MatchScreenTest, ScreenTakesTheLocalColourFromTheLevelManagersPlayer) {
    MakeFakeMatch(::UnitType::White, "Ann", "", "Bob", "");
    UIManager::Instance()->Init();
    EXPECT_TRUE(UIManager::Instance()->Initialized());
    EXPECT_EQ(screen.gamePlayPanel->GameHandler().Get(), static_cast<IGameHandler*>(handler.Get()));
    handler->turnStart.Invoke(handler->black);
    EXPECT_TRUE(FadeShown()) << "Black is the opponent of a local White player";
    UIManager::Instance()->Init();  // a second call changes nothing
    EXPECT_EQ(handler->turnStart.Count(), 1u);
}

}  // namespace
}  // namespace MatchScreenTests
