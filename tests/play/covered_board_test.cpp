// Nothing that covers the board costs the player time: a match-start advert puts off the
// start, a layer or dialog over a running turn holds its clock. And the coins the match
// really moved, from the stake taken at the start to the game-over panel.
#include "board/single_player_game_over_panel.h"
#include "level_fixture.h"
#include "platform/engine/screen_cover.h"
#include "platform/widgets/text.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace LevelTests {
namespace {

class CoveredBoardTest : public LevelTest {
protected:
    // An advert-like layer over the whole screen, kept across scene changes.
    Handle<SceneObject> Cover() {
        Handle<SceneObject> cover = SceneObject::Create("Advert");
        cover->DontDestroyOnLoad();
        cover->AddComponent<Engine::ScreenCover>();
        return cover;
    }
    void Uncover(Handle<SceneObject> cover) {
        SceneObject::Destroy(cover);
        Frames(1);
    }
    float TimeLeft() const { return level->Timer()->TimeLeft(); }
};

TEST_F(CoveredBoardTest, AnAdvertOverTheNewMatchPutsOffItsStartUntilTheBoardIsSeen) {
    Handle<SceneObject> advert = Cover();
    StartMatch(LocalMatchMode::VsComputer);
    Seconds(20);  // the player reads the advert
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::None) << "no turn runs behind it";
    Uncover(advert);
    Seconds(LevelManager::START_DELAY - 0.1);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::None) << "the board shows 2 s first";
    Seconds(0.2);
    ASSERT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_GT(TimeLeft(), LevelManager::TURN_TIME - 0.2f) << "the whole first turn is left";
}

// Also the app in the background (the window minimised or out of focus, as a phone app
// sent away): nobody sees the board there either.
TEST_F(CoveredBoardTest, ALayerTheExitDialogOrTheBackgroundOverARunningTurnHoldsItsClock) {
    enum class Over { Advert, Dialog, Background };
    for (const Over over : {Over::Advert, Over::Dialog, Over::Background}) {
        SCOPED_TRACE(over == Over::Dialog   ? "the exit dialog"
                     : over == Over::Advert ? "an advert"
                                            : "the background");
        StartMatch(LocalMatchMode::VsComputer);
        Seconds(LevelManager::START_DELAY + 0.05);
        ASSERT_EQ(handler->CurrentState(), GameHandlerState::Playing);
        Seconds(10);
        const float before = TimeLeft();
        Handle<SceneObject> advert;
        if (over == Over::Dialog)
            level->UIManager()->GamePlayPanel()->ExitGame();
        else if (over == Over::Advert)
            advert = Cover();
        else
            backend->InjectEvent({Engine::InputEvent::Kind::Pause, {}});
        Seconds(25);
        EXPECT_NEAR(TimeLeft(), before, 0.05f) << "covered time is not the player's";
        EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
        if (over == Over::Dialog)
            Shared::UIManager::AlertDialog()->OnClickedButton(nullptr);  // "No"
        else if (over == Over::Advert)
            Uncover(advert);
        else
            backend->InjectEvent({Engine::InputEvent::Kind::Resume, {}});
        Seconds(before - 1);
        EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
        Seconds(1.5);
        EXPECT_EQ(handler->CurrentState(), GameHandlerState::Over) << "the clock runs again";
        Seconds(LevelManager::GAME_OVER_AD_DELAY + 0.1);
    }
}

// The result comes first: the match's advert waits until the result panel has been on
// screen for its delay, however long the panel takes to show.
TEST_F(CoveredBoardTest, TheGameOverAdvertNeverComesBeforeTheResultHasBeenSeen) {
    StartMatch(LocalMatchMode::VsComputer);
    Seconds(LevelManager::START_DELAY + LevelManager::TURN_TIME + 0.2);  // my time is up
    ASSERT_EQ(handler->CurrentState(), GameHandlerState::Over);
    Handle<SinglePlayer::GameOverPanel> panel = level->UIManager()->SinglePlayerGameOverPanel();
    ASSERT_TRUE(panel->Showing());
    panel->Hide(false, nullptr);  // the panel is not (or not yet) on screen
    Seconds(LevelManager::GAME_OVER_AD_DELAY * 4);
    ASSERT_FALSE(banners->interstitials.empty());
    EXPECT_EQ(banners->interstitials.back()->shows, 0) << "no advert over an unseen result";
    panel->Show(false, nullptr);
    Seconds(LevelManager::GAME_OVER_AD_DELAY - 0.2);
    EXPECT_EQ(banners->interstitials.back()->shows, 0);
    Seconds(0.4);
    EXPECT_EQ(banners->interstitials.back()->shows, 1);
}

TEST_F(CoveredBoardTest, LeavingBeforeTheGameOverAdvertShowsItOnTheWayOut) {
    StartMatch(LocalMatchMode::VsComputer);
    Seconds(LevelManager::START_DELAY + 0.05);
    level->OverTheGame(false);
    Frames(1);
    ASSERT_FALSE(banners->interstitials.empty());
    EXPECT_EQ(banners->interstitials.back()->shows, 0);
    level->CancelGame();
    Frames(2);
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_EQ(banners->interstitials.back()->shows, 1);
}

class MatchCoinsTest : public LevelTest {
protected:
    std::string Caption(const char* group) {
        Handle<SinglePlayer::GameOverPanel> panel = level->UIManager()->SinglePlayerGameOverPanel();
        return panel->sceneObject()
            .FindChild(group)
            ->FindChild("Caption")
            ->GetComponent<Engine::Text>()
            ->text;
    }
    std::string ExitMessage() {
        level->UIManager()->GamePlayPanel()->ExitGame();
        auto dialog = Shared::UIManager::AlertDialog();
        std::string message = dialog->MViewModel().Message;
        dialog->OnClickedButton(nullptr);
        Seconds(0.3);
        return message;
    }
};

TEST_F(MatchCoinsTest, AnOfflineLossMovedNoCoinsAndSaysSo) {
    StartMatch(LocalMatchMode::VsComputer);  // offline: no stake
    EXPECT_EQ(level->GameStartUpData().StakeTaken, 0);
    Seconds(LevelManager::START_DELAY + 0.05);
    EXPECT_EQ(ExitMessage(), GamePlayPanel::EXIT_MESSAGE_NO_STAKE);
    level->OverTheGame(false);
    Frames(1);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
    EXPECT_EQ(Caption("LostGroup"), SinglePlayer::GameOverPanel::NO_COINS_CAPTION);
}

TEST_F(MatchCoinsTest, AnOnlineStakeIsRecordedWarnedOfAndShownAsLost) {
    for (const LocalMatchMode mode : {LocalMatchMode::VsComputer, LocalMatchMode::VsPlayer}) {
        SCOPED_TRACE(mode == LocalMatchMode::VsPlayer ? "hot-seat" : "computer");
        const std::int32_t coins = account->Coins();
        const ::Rule* rule = ::Rules::Default().Find("international");
        GameManager::SetSelectedRule(*rule);
        data = MakeLocalStartUpData(mode);
        StartLocalMatch(data, true);
        Frames(1);
        level = LevelManager::Instance();
        ASSERT_TRUE(level);
        const std::int32_t half = data.GameRoomGroupInfo->HalfBetAmount();
        EXPECT_EQ(level->GameStartUpData().StakeTaken, half);
        EXPECT_EQ(account->Coins(), coins - half);
        Seconds(LevelManager::START_DELAY + 0.05);
        EXPECT_EQ(ExitMessage(), GamePlayPanel::EXIT_MESSAGE);
        level->OverTheGame(false);
        Frames(1);
        EXPECT_EQ(Caption("LostGroup"), SinglePlayer::GameOverPanel::STAKE_LOST_CAPTION);
        Seconds(LevelManager::GAME_OVER_AD_DELAY + 0.1);
    }
}

TEST_F(MatchCoinsTest, TooFewCoinsForTheStakeTakeNothing) {
    account->ConsumeCoins(account->Coins() - 1);
    data = MakeLocalStartUpData(LocalMatchMode::VsComputer);
    StartLocalMatch(data, true);
    Frames(1);
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GameStartUpData().StakeTaken, 0);
    EXPECT_EQ(account->Coins(), 1);
}

}  // namespace
}  // namespace LevelTests
