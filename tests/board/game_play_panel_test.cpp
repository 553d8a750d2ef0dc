// The in-match panel: who is shown on which tile, the sample avatars, the dimming layer, the
// one-time game handler, the timer displays handed to the players and the exit dialog.
#include <set>

#include "match_screen_fixture.h"
#include "platform/adverts/house_ad_overlay.h"
#include "platform/adverts/house_banner_network.h"
#include "platform/adverts/house_rewarded_video_network.h"
#include "platform/services/errors.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"

namespace MatchScreenTests {
namespace {

using GamePlayPanelTest = MatchScreenTest;

void InitScreen() {
    UIManager::Instance()->Init();
}

TEST_F(GamePlayPanelTest, EachTileShowsItsOwnPlayerWhateverTheLocalColour) {
    for (::UnitType myType : {::UnitType::Black, ::UnitType::White}) {
        SCOPED_TRACE(myType == ::UnitType::Black ? "local Black" : "local White");
        screen = BuildMatchScreen();
        MakeFakeMatch(myType, "Ann", "local/3", "Bob", "local/5");
        InitScreen();
        EXPECT_EQ(NameOf(screen.gamePlayPanel->PlayerAvatar()), "Ann");
        EXPECT_EQ(NameOf(screen.gamePlayPanel->OpponentAvatar()), "Bob");
        EXPECT_EQ(PictureOf(screen.gamePlayPanel->PlayerAvatar()),
                  ResourceManager::GetAvatarByUrl("local/3"));
        EXPECT_EQ(PictureOf(screen.gamePlayPanel->OpponentAvatar()),
                  ResourceManager::GetAvatarByUrl("local/5"));
        EXPECT_EQ(screen.gamePlayPanel->PlayerAvatar()->MViewModel().ImageUrl, "local/3");
    }
}

TEST_F(GamePlayPanelTest, PlayersWithoutPictureGetDifferentSampleAvatars) {
    const std::vector<std::string> samples = ResourceManager::SampleAvatarUrls();
    ASSERT_GE(samples.size(), 2u);
    std::set<std::string> seenForPlayer;
    for (int run = 0; run < 40; ++run) {
        screen = BuildMatchScreen();
        // Every other run the player has a picture of its own: the opponent still avoids it.
        const std::string own = run % 2 ? samples[run % samples.size()] : "";
        MakeFakeMatch(::UnitType::Black, "Ann", own, "Bob", "");
        InitScreen();
        const std::string mine = screen.gamePlayPanel->PlayerAvatar()->MViewModel().ImageUrl;
        const std::string theirs = screen.gamePlayPanel->OpponentAvatar()->MViewModel().ImageUrl;
        if (!own.empty()) {
            EXPECT_EQ(mine, own);
        }
        EXPECT_NE(std::find(samples.begin(), samples.end(), mine), samples.end()) << mine;
        EXPECT_NE(std::find(samples.begin(), samples.end(), theirs), samples.end()) << theirs;
        EXPECT_NE(mine, theirs) << "run " << run;
        EXPECT_EQ(PictureOf(screen.gamePlayPanel->OpponentAvatar()),
                  ResourceManager::GetAvatarByUrl(theirs));
        if (own.empty()) seenForPlayer.insert(mine);
        SceneObject::Destroy(screen.canvas);
        Frames(1);
    }
    EXPECT_GT(seenForPlayer.size(), 1u) << "the sample is drawn at random";
}

TEST_F(GamePlayPanelTest, ScreenDimsExactlyOnTheTurnsOfTheOtherColour) {
    for (::UnitType myType : {::UnitType::Black, ::UnitType::White}) {
        SCOPED_TRACE(myType == ::UnitType::Black ? "local Black" : "local White");
        screen = BuildMatchScreen();
        MakeFakeMatch(myType, "Ann", "", "Bob", "");
        InitScreen();
        EXPECT_FALSE(FadeShown());
        handler->turnStart.Invoke(opponent);
        EXPECT_TRUE(FadeShown());
        handler->turnEnd.Invoke(opponent);
        EXPECT_TRUE(FadeShown()) << "turn ends change nothing";
        handler->turnStart.Invoke(myPlayer);
        EXPECT_FALSE(FadeShown());
    }
}

TEST_F(GamePlayPanelTest, TwoPeopleOnOneDeviceKeepTheBoardBrightAndDimOnlyTheIdleTile) {
    const std::string face = ResourceManager::SampleAvatarUrls().front();
    MakeFakeMatch(::UnitType::Black, "Ann", face, "Player 2", face);
    levelManager->data.VsPlayer = true;
    InitScreen();
    Handle<AvatarUI> mine = screen.gamePlayPanel->PlayerAvatar();
    Handle<AvatarUI> theirs = screen.gamePlayPanel->OpponentAvatar();
    EXPECT_NE(theirs->MViewModel().ImageUrl, mine->MViewModel().ImageUrl)
        << "the two people get different faces";
    EXPECT_EQ(mine->MViewModel().ImageUrl, face);
    for (int turn = 0; turn < 2; ++turn) {
        handler->turnStart.Invoke(opponent);
        EXPECT_FALSE(FadeShown()) << "Player 2 may move: the board stays bright";
        EXPECT_TRUE(mine->Dimmed());
        EXPECT_FALSE(theirs->Dimmed());
        handler->turnStart.Invoke(myPlayer);
        EXPECT_FALSE(FadeShown());
        EXPECT_FALSE(mine->Dimmed());
        EXPECT_TRUE(theirs->Dimmed());
    }
}

TEST_F(GamePlayPanelTest, DimmingLayerLetsTapsThroughToTheBoard) {
    MakeFakeMatch(::UnitType::Black, "Ann", "", "Bob", "");
    InitScreen();
    handler->turnStart.Invoke(opponent);
    Handle<SceneObject> fade = screen.gamePlayPanel->sceneObject().FindChild("Fade");
    ASSERT_TRUE(fade->ActiveSelf());
    EXPECT_FALSE(fade->GetComponent<Engine::Collider>()) << "a second player on the device taps "
                                                            "the board through it";
}

TEST_F(GamePlayPanelTest, GameHandlerCanBeGivenOnlyOnce) {
    MakeFakeMatch(::UnitType::Black, "Ann", "", "Bob", "");
    InitScreen();
    try {
        screen.gamePlayPanel->SetGameHandler(handler);
        FAIL() << "no error";
    } catch (const NotImplementedError& error) {
        EXPECT_STREQ(error.what(), "Currently Game Handler Can be only one time!");
    }
    EXPECT_EQ(handler->turnStart.Count(), 1u) << "the second assignment adds no listener";
    // A second Init is ignored rather than assigning again.
    EXPECT_NO_THROW(screen.gamePlayPanel->Init({handler, ::UnitType::White}));
    handler->turnStart.Invoke(opponent);
    EXPECT_TRUE(FadeShown()) << "still the first colour";
}

TEST_F(GamePlayPanelTest, PlayersGetTheirTilesAsTimerDisplaysOfTheirSide) {
    RealMatch match(::UnitType::White, "Ann", "Bob");
    InitScreen();
    Handle<AvatarUI> mine = screen.gamePlayPanel->PlayerAvatar();
    Handle<AvatarUI> theirs = screen.gamePlayPanel->OpponentAvatar();
    EXPECT_EQ(match.white->TimerUI().Get(), static_cast<IProgressBar*>(mine.Get()));
    EXPECT_EQ(match.black->TimerUI().Get(), static_cast<IProgressBar*>(theirs.Get()));
    EXPECT_EQ(mine->UnitType(), ::UnitType::White);
    EXPECT_EQ(theirs->UnitType(), ::UnitType::Black);
    EXPECT_EQ(NameOf(mine), "Bob");
    EXPECT_EQ(NameOf(theirs), "Ann");
}

TEST_F(GamePlayPanelTest, GameOverStopsBothCountdowns) {
    MakeFakeMatch(::UnitType::Black, "Ann", "", "Bob", "");
    InitScreen();
    screen.gamePlayPanel->PlayerAvatar()->SetActive(true);
    ASSERT_TRUE(screen.gamePlayPanel->PlayerAvatar()->Active());
    ILevelManager::GameOver.Invoke(true);
    for (const auto& tile :
         {screen.gamePlayPanel->PlayerAvatar(), screen.gamePlayPanel->OpponentAvatar()}) {
        EXPECT_FALSE(tile->Active());
        EXPECT_FALSE(Running(tile));
        EXPECT_TRUE(Idle(tile));
    }
}

// The exit dialog ---------------------------------------------------------------------------

class ExitDialogTest : public MatchScreenTest {
protected:
    void SetUp() override {
        MatchScreenTest::SetUp();
        MakeFakeMatch(::UnitType::Black, "Ann", "", "Bob", "");
        InitScreen();
        dialog = Shared::UIManager::AlertDialog();
        ASSERT_TRUE(dialog);
    }
    std::vector<std::string> ShownButtonCaptions() const {
        std::vector<std::string> captions;
        for (const auto& button : dialog->Buttons())
            if (button->sceneObject().ActiveSelf()) captions.push_back(button->Label()->text);
        return captions;
    }
    Handle<Engine::Button> ShownButton(const std::string& caption) const {
        for (const auto& button : dialog->Buttons())
            if (button->sceneObject().ActiveSelf() && button->Label()->text == caption)
                return button;
        return {};
    }
    Handle<Shared::UI::AlertDialog> dialog;
};

TEST_F(ExitDialogTest, ExitButtonAsksWithTheDialogTexts) {
    levelManager->data.StakeTaken = 50;
    Tap(screen.exitButton);
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, "Are you sure?");
    EXPECT_EQ(dialog->MViewModel().Message, "Your stake is lost when you quit the game");
    EXPECT_EQ(ShownButtonCaptions(), (std::vector<std::string>{"No", "Yes"}));
    EXPECT_TRUE(dialog->sceneObject().GetComponent<Engine::Animator>()->IsPlaying())
        << "shown with animation";
}

TEST_F(ExitDialogTest, NoOnlyClosesAndYesLeavesTheMatch) {
    Tap(screen.exitButton);
    Seconds(0.3f);
    Tap(ShownButton("No"));
    Seconds(0.3f);
    EXPECT_FALSE(dialog->Showing());
    EXPECT_EQ(levelManager->cancels, 0);

    Tap(screen.exitButton);
    Seconds(0.3f);
    Tap(ShownButton("Yes"));
    EXPECT_EQ(levelManager->cancels, 0) << "the dialog closes before the action runs";
    Seconds(0.3f);
    EXPECT_FALSE(dialog->Showing());
    EXPECT_EQ(levelManager->cancels, 1);
}

TEST_F(ExitDialogTest, BackKeyOpensAndClosesTheQuestion) {
    BackKey();
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, "Are you sure?");
    Seconds(0.3f);
    BackKey();
    Seconds(0.3f);
    EXPECT_FALSE(dialog->Showing());
    EXPECT_EQ(levelManager->cancels, 0) << "back is the No answer";
}

// The back key under an advert closes the advert (as its x does), never the question beneath.
TEST_F(ExitDialogTest, BackKeyUnderAnAdvertClosesTheAdvertAndAsksNothing) {
    Platform::HouseAds::SetFrequencyCap({0, 0});
    Platform::HouseBannerAdNetwork network;
    auto card = network.CreateInterstitial("unit");
    int closed = 0;
    card->OnAdClosed.Add([&] { ++closed; });
    card->LoadAd({});
    Frames(1);
    card->Show();
    Frames(1);
    ASSERT_TRUE(SceneObject::Find("HouseInterstitial"));
    BackKey();
    Frames(1);
    EXPECT_FALSE(SceneObject::Find("HouseInterstitial"));
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog->Showing()) << "the question under the advert stays shut";

    auto video = std::make_shared<Platform::HouseRewardedVideoNetwork>(5.0f);
    video->Initialize("game", false);
    Frames(1);
    video->Show("rewardedVideo");
    Frames(1);
    ASSERT_TRUE(SceneObject::Find("HouseRewardedVideo"));
    BackKey();
    Frames(1);
    EXPECT_FALSE(SceneObject::Find("HouseRewardedVideo")) << "skipped, as its x skips it";
    EXPECT_FALSE(dialog->Showing());

    BackKey();  // nothing covers the board now
    EXPECT_TRUE(dialog->Showing());
    Platform::HouseAds::SetFrequencyCap({});
}

TEST_F(ExitDialogTest, AskingTwiceKeepsOneDialog) {
    Tap(screen.exitButton);
    EXPECT_NO_THROW(screen.gamePlayPanel->ExitGame());
    Tap(screen.exitButton);
    EXPECT_TRUE(dialog->Showing());
}

TEST_F(ExitDialogTest, BackKeyDoesNothingOnceTheMatchIsOver) {
    ILevelManager::GameOver.Invoke(false);
    BackKey();
    EXPECT_FALSE(dialog->Showing());
}

}  // namespace
}  // namespace MatchScreenTests

namespace MatchScreenTests {
namespace {

TEST_F(ExitDialogTest, TheFlagAsksBeforeResigningAndNoResignsNothing) {
    levelManager->data.StakeTaken = 50;
    Tap(screen.resignButton);
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, GamePlayPanel::RESIGN_TITLE);
    EXPECT_EQ(dialog->MViewModel().Message, GamePlayPanel::RESIGN_MESSAGE_STAKE);
    Seconds(0.3f);
    Tap(ShownButton("No"));
    Seconds(0.3f);
    EXPECT_EQ(levelManager->resignations, 0);
    Tap(screen.resignButton);
    Seconds(0.3f);
    Tap(ShownButton(GamePlayPanel::RESIGN_YES));
    Seconds(0.3f);
    EXPECT_EQ(levelManager->resignations, 1);
    EXPECT_EQ(levelManager->cancels, 0);
}

TEST_F(ExitDialogTest, TheMoveListOpensWithItsButtonNumbersTheMovesAndMarksTheLast) {
    ASSERT_TRUE(screen.moveList);
    EXPECT_FALSE(screen.moveList->Open());
    Tap(screen.movesButton);
    EXPECT_TRUE(screen.moveList->Open());
    screen.moveList->SetMoves({"32-28", "18-23", "37-32"});
    EXPECT_EQ(screen.moveList->ShownLines(),
              (std::vector<std::string>{"1.  32-28   18-23", "2.  37-32"}));
    Handle<SceneObject> second = screen.moveList->sceneObject().FindChild("Line 2");
    Handle<SceneObject> first = screen.moveList->sceneObject().FindChild("Line 1");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->GetComponent<Engine::Text>()->bold);
    EXPECT_FALSE(first->GetComponent<Engine::Text>()->bold);
    // A longer game: the view keeps its earlier lines and marks only the newest.
    std::vector<std::string> moves(41, "1-2");
    screen.moveList->SetMoves(moves);
    EXPECT_EQ(screen.moveList->ShownLines().size(), 21u);
    EXPECT_EQ(screen.moveList->ShownLines().back(), "21.  1-2");
    // Scrolled to the bottom, where the newest move is.
    EXPECT_GT(screen.moveList->Scroll()->ScrollRange(), 0);
    EXPECT_EQ(screen.moveList->Scroll()->VerticalNormalizedPosition(), 0);
    EXPECT_FALSE(second->GetComponent<Engine::Text>()->bold);
    Tap(screen.movesButton);
    EXPECT_FALSE(screen.moveList->Open());
}

}  // namespace
}  // namespace MatchScreenTests
