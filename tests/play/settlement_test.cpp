// The end of a match: coins and statistics, adverts, the game-over panel; leaving a match.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "board/single_player_game_over_panel.h"
#include "level_fixture.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "play/game_archive.h"
#include "rules/pdn.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace LevelTests {
namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct StaticsCase {
    Model::PlayerStatics before;
    bool win;
    Model::PlayerStatics after;
};

class StaticsAfterMatchTest : public ::testing::TestWithParam<StaticsCase> {};

TEST_P(StaticsAfterMatchTest, ExperienceMovesByAHundredWithinItsRangeAndGamesAreCounted) {
    EXPECT_EQ(LevelManager::StaticsAfterMatch(GetParam().before, GetParam().win), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaticsAfterMatchTest,
    ::testing::Values(StaticsCase{{0, 0, 0}, true, {100, 1, 1}},
                      StaticsCase{{50, 7, 3}, false, {0, 8, 3}},  // never below zero
                      StaticsCase{{250, 7, 3}, false, {150, 8, 3}},
                      StaticsCase{{0, 0, 0}, false, {0, 1, 0}},
                      // Large totals stay exact, and the top of the range holds.
                      StaticsCase{{16777217, 1, 1}, true, {16777317, 2, 2}},
                      StaticsCase{{kMax - 10, kMax, kMax}, true, {kMax, kMax, kMax}}));

class SettlementTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        StartMatch(LocalMatchMode::VsComputer);
        Seconds(2.05);  // the match is on, with its banner
        gameOverToken = ILevelManager::GameOver.Add([this](bool win) { results.push_back(win); });
    }
    void TearDown() override {
        ILevelManager::GameOver.Remove(gameOverToken);
        LevelTest::TearDown();
    }

    Handle<SinglePlayer::GameOverPanel> Panel() const {
        return level->UIManager()->SinglePlayerGameOverPanel();
    }

    std::vector<bool> results;
    EventToken gameOverToken = 0;
};

TEST_F(SettlementTest, AWinAddsExactlyTheStakeAHundredExperienceAndOneWonGame) {
    const std::int32_t bet = data.GameRoomGroupInfo->BetAmount();
    level->OverTheGame(true);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS + bet);
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{100, 1, 1}));
    // The banner goes and the result shows at once; the interstitial only after it.
    ASSERT_EQ(banners->banners.size(), 1u);
    EXPECT_EQ(banners->banners[0]->destroys, 1);
    ASSERT_FALSE(banners->interstitials.empty());
    EXPECT_EQ(banners->interstitials.back()->shows, 0);
    EXPECT_EQ(results, std::vector<bool>{true});
    Frames(1);
    EXPECT_TRUE(Panel()->Showing());
    EXPECT_TRUE(Panel()->MViewModel().IsWin);
    Seconds(LevelManager::GAME_OVER_AD_DELAY - 0.1);
    EXPECT_EQ(banners->interstitials.back()->shows, 0);
    Seconds(0.2);
    EXPECT_EQ(banners->interstitials.back()->shows, 1);

    // A second report of the same match settles nothing more.
    level->OverTheGame(true);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS + bet);
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 1);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(SettlementTest, LosingWithFiftyExperienceLeavesZeroAndStillCountsTheGame) {
    account->SetPlayerStatics({50, 4, 2});
    level->OverTheGame(false);
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{0, 5, 2}));
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
    EXPECT_EQ(results, std::vector<bool>{false});
    Frames(1);
    EXPECT_TRUE(Panel()->Showing());
    EXPECT_FALSE(Panel()->MViewModel().IsWin);
}

TEST_F(SettlementTest, TheGameHandlersWinnerDecidesWhetherTheLocalPlayerWon) {
    // Time runs out on the human's first turn: the computer wins.
    Seconds(31);
    ASSERT_EQ(handler->CurrentState(), GameHandlerState::Over);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 1);
    EXPECT_EQ(account->PlayerStatics().GameWon, 0);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
}

TEST_F(SettlementTest, CancellingAnAlreadyTerminatedMatchKeepsTheFlagButStillLeaves) {
    const auto progress = data.GameProgress;
    ASSERT_TRUE(progress);
    ASSERT_EQ(progress, level->GameStartUpData().GameProgress);
    progress->SetIsTerminated(true);
    int terminations = 0;
    progress->Terminated.Add([&](::GameProgress&) { ++terminations; });

    level->CancelGame();
    EXPECT_TRUE(progress->IsTerminated());
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(banners->banners[0]->destroys, 1);
    Frames(1);
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_FALSE(LevelManager::Instance());
}

TEST_F(SettlementTest, CancellingTerminatesTheMatchForfeitsTheStakeAndCountsALoss) {
    int terminations = 0;
    data.GameProgress->Terminated.Add([&](::GameProgress&) { ++terminations; });
    level->CancelGame();
    EXPECT_EQ(terminations, 1);
    // Nothing that still arrives in this frame settles the abandoned match.
    level->OverTheGame(true);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{0, 1, 0}));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Stopped);
    // A second leave counts nothing more.
    level->CancelGame();
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 1);
    Seconds(1);
    EXPECT_EQ(mainMenuLoads, 1);
}

TEST_F(SettlementTest, TheBackKeyAsksAndYesLeavesForTheMainMenu) {
    backend->InjectBack();
    Frames(1);
    Handle<Shared::UI::AlertDialog> dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->Showing());
    Seconds(0.5);  // the dialog's "Show"
    Handle<Engine::Button> yes;
    for (const auto& button : dialog->Buttons())
        if (button->sceneObject().ActiveSelf() && button->Label()->text == "Yes") yes = button;
    ASSERT_TRUE(yes);
    const Engine::Rect r = yes->sceneObject().GetComponent<Engine::RectTransform>()->ScreenRect();
    backend->InjectTap({r.x + r.w / 2, r.y + r.h / 2});
    Seconds(0.5);  // the dialog closes, then its action runs
    EXPECT_EQ(mainMenuLoads, 1);
    EXPECT_TRUE(data.GameProgress->IsTerminated());
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{0, 1, 0}));
    EXPECT_TRUE(results.empty());
}

TEST_F(SettlementTest, RestartingFromTheGameOverPanelReplaysTheSameRecord) {
    level->OverTheGame(false);
    Frames(1);
    const Handle<LevelManager> first = level;
    Panel()->OnClickRestart();
    Frames(1);
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    EXPECT_NE(level.Get(), first.Get());
    const GameStartUpData& again = level->GameStartUpData();
    EXPECT_EQ(again.GameRoomGroupInfo->Id(), data.GameRoomGroupInfo->Id());
    EXPECT_EQ(again.VsPlayer, data.VsPlayer);
    EXPECT_EQ(again.MyUnitType, data.MyUnitType);
    EXPECT_EQ(again.OpponentPlayerData.Name, "AI");
    EXPECT_EQ(again.GameProgress, data.GameProgress);
    Seconds(2.05);
    EXPECT_EQ(level->GameHandler()->CurrentState(), GameHandlerState::Playing);
    EXPECT_EQ(level->MyPlayer()->ActiveUnits()().size(), 20u);
}

}  // namespace
}  // namespace LevelTests

namespace LevelTests {
namespace {

TEST(StaticsAfterMatch, ADrawCountsAPlayedAndADrawnGameAndLeavesTheExperience) {
    EXPECT_EQ(LevelManager::StaticsAfterMatch({250, 7, 3, 1}, MatchOutcome::Draw),
              (Model::PlayerStatics{250, 8, 3, 2}));
    EXPECT_EQ(LevelManager::StaticsAfterMatch({250, 7, 3, 1}, MatchOutcome::Loss),
              (Model::PlayerStatics{150, 8, 3, 1}));
}

class EndingTest : public LevelTest {
protected:
    // A match against the computer whose half stake was taken, as the menu does online.
    void StartStakedMatch(LocalMatchMode mode) {
        GameManager::SetSelectedRule(*::Rules::Default().Find("international"));
        data = MakeLocalStartUpData(mode, ::UnitType::Black);
        StartLocalMatch(data, true);
        Frames(1);
        level = LevelManager::Instance();
        ASSERT_TRUE(level);
        handler = level->GameHandler();
        ASSERT_GT(level->GameStartUpData().StakeTaken, 0);
        Seconds(2.05);
        ASSERT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    }
    Handle<SinglePlayer::GameOverPanel> Panel() const {
        return level->UIManager()->SinglePlayerGameOverPanel();
    }
};

TEST_F(EndingTest, ADrawByRuleGivesTheStakeBackCountsADrawAndSaysWhy) {
    StartStakedMatch(LocalMatchMode::VsComputer);
    const std::int32_t stake = level->GameStartUpData().StakeTaken;
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS - stake);
    level->Settle({MatchOutcome::Draw, GameOverReason::DrawMoveRule});
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
    EXPECT_EQ(level->CoinsWon(), stake);
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{0, 1, 0, 1}));
    Frames(1);
    ASSERT_TRUE(Panel()->Showing());
    EXPECT_TRUE(Panel()->MViewModel().IsDraw);
    EXPECT_EQ(Panel()->MViewModel().Reason, "Draw by the move rule");
    EXPECT_EQ(Panel()->ReasonLabel()->text, "Draw by the move rule");
    Handle<SceneObject> lost = Panel()->sceneObject().FindChild("LostGroup");
    ASSERT_TRUE(lost && lost->ActiveSelf());
    EXPECT_EQ(lost->FindChild("Title")->GetComponent<Engine::Text>()->text, "Draw");
    EXPECT_EQ(lost->FindChild("Caption")->GetComponent<Engine::Text>()->text, "Stake returned");
}

TEST_F(EndingTest, ResigningAgainstTheComputerIsALossWithItsReason) {
    StartStakedMatch(LocalMatchMode::VsComputer);
    const std::int32_t coins = account->Coins();
    EXPECT_TRUE(level->Resign());
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Over);
    ASSERT_TRUE(level->Ending());
    EXPECT_EQ(level->Ending()->Outcome, MatchOutcome::Loss);
    EXPECT_EQ(level->Ending()->Reason, GameOverReason::Resigned);
    EXPECT_EQ(account->Coins(), coins);
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{0, 1, 0, 0}));
    EXPECT_FALSE(level->Resign());
    Frames(1);
    EXPECT_EQ(Panel()->ReasonLabel()->text, "Resigned");
    EXPECT_FALSE(Panel()->MViewModel().IsWin);
}

TEST_F(EndingTest, OnOneDeviceTheResignationIsTheFirstPlayersLossAndNoDrawCanBeOffered) {
    StartStakedMatch(LocalMatchMode::VsPlayer);
    EXPECT_FALSE(level->OfferDraw([](bool) { ADD_FAILURE() << "nobody to answer"; }));
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_TRUE(level->Resign());
    EXPECT_EQ(level->Ending()->Outcome, MatchOutcome::Loss);
    EXPECT_EQ(account->PlayerStatics().GamePlayed, 1);
    EXPECT_EQ(account->PlayerStatics().GameWon, 0);
}

TEST_F(EndingTest, TheComputerTakesADrawInTheLevelStartPositionAndTheMatchEndsAgreed) {
    StartStakedMatch(LocalMatchMode::VsComputer);
    std::vector<bool> answers;
    ASSERT_TRUE(level->OfferDraw([&](bool accepted) { answers.push_back(accepted); }));
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(level->Ending()->Outcome, MatchOutcome::Draw);
    EXPECT_EQ(level->Ending()->Reason, GameOverReason::DrawAgreed);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
    EXPECT_FALSE(level->OfferDraw(nullptr)) << "the match is over";
}

}  // namespace
}  // namespace LevelTests

namespace LevelTests {
namespace {

// A fresh games folder for one test, removed after it.
class SavedGamesTest : public EndingTest {
protected:
    void SetUp() override {
        EndingTest::SetUp();
        folder = std::filesystem::temp_directory_path() /
                 ("draughts-games-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        SetGamesFolder(folder);
    }
    void TearDown() override {
        SetGamesFolder({});
        std::filesystem::remove_all(folder);
        EndingTest::TearDown();
    }
    std::filesystem::path folder;
};

TEST_F(SavedGamesTest, ASettledMatchIsSavedAsPdnThatReplaysToItsMoves) {
    StartStakedMatch(LocalMatchMode::VsComputer);
    Seconds(0.3);
    ASSERT_FALSE(Me()->CurrentMoveInfos().empty());
    ASSERT_TRUE(TapRandomMove(*Me()));
    Seconds(4);  // the computer answers
    ASSERT_GE(handler->MoveTexts().size(), 2u);
    const std::vector<std::string> moves = handler->MoveTexts();
    ASSERT_TRUE(level->Resign());
    const std::vector<std::filesystem::path> saved = SavedGames();
    ASSERT_EQ(saved.size(), 1u);
    std::ifstream in(saved[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const PdnGame game = ReadPdn(text);
    EXPECT_EQ(game.moves, moves);
    EXPECT_EQ(game.Tag("GameType"), "20");
    EXPECT_EQ(game.Tag("Termination"), "Resigned");
    EXPECT_EQ(game.result, "0-2");  // the first mover (the player, White in PDN) resigned
    EXPECT_EQ(game.Tag("White"), level->MyPlayer()->Name());
    EXPECT_EQ(ReplayPdn(PdnVariant(game, ::Rules::Default()), game).size(), moves.size() + 1);
}

TEST_F(SavedGamesTest, OnlyTheNewestTwoHundredGamesAreKept) {
    PdnGame game;
    game.SetTag("GameType", "20");
    for (std::size_t i = 0; i < KEPT_GAMES + 3; ++i) {
        game.SetTag("Round", std::to_string(i + 1));
        ASSERT_TRUE(SaveFinishedGame(game));
    }
    const std::vector<std::filesystem::path> saved = SavedGames();
    ASSERT_EQ(saved.size(), KEPT_GAMES);
    EXPECT_EQ(saved.front().filename(), "game-00000203.pdn");
    EXPECT_EQ(saved.back().filename(), "game-00000004.pdn");
    std::ifstream newest(saved.front());
    const std::string text((std::istreambuf_iterator<char>(newest)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(ReadPdn(text).Tag("Round"), "203");
}

}  // namespace
}  // namespace LevelTests
