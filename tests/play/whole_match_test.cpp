// Whole matches on the virtual clock, and matches left half-way.
#include <string>

#include "board/single_player_game_over_panel.h"
#include "level_fixture.h"

namespace LevelTests {
namespace {

struct MatchCase {
    std::string rule;
    ::UnitType mine;
};

std::string CaseName(const ::testing::TestParamInfo<MatchCase>& info) {
    return info.param.rule + (info.param.mine == ::UnitType::Black ? "AsBlack" : "AsWhite");
}

class WholeMatchTest : public LevelTest, public ::testing::WithParamInterface<MatchCase> {};

// The human taps a random legal move as soon as its turn begins; the computer answers.
TEST_P(WholeMatchTest, ARandomTappingHumanPlaysTheComputerToAResult) {
    StartMatch(LocalMatchMode::VsComputer, GetParam().mine, GetParam().rule);
    std::vector<GameHandlerGameOverResult> overs;
    handler->GameOver().Add([&](const GameHandlerGameOverResult& r) { overs.push_back(r); });
    bool myTurnOpen = false;
    handler->TurnStart().Add([&](Handle<IPlayer> p) { myTurnOpen = p == level->MyPlayer(); });

    int myMoves = 0;
    const double deadline = Engine::Time::time() + 3000;
    while (overs.empty() && Engine::Time::time() < deadline) {
        if (myTurnOpen) {
            myTurnOpen = false;
            ASSERT_TRUE(TapRandomMove(*Me())) << "a legal move tapped on the board was refused";
            ++myMoves;
        } else {
            Frames(1);
        }
    }
    ASSERT_EQ(overs.size(), 1u) << "no result after " << myMoves << " moves of the human";
    EXPECT_EQ(overs[0].GameOverReason, GameOverReason::End);
    const bool won = overs[0].Winner == level->MyPlayer();

    const std::int32_t bet = data.GameRoomGroupInfo->BetAmount();
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS + (won ? bet : 0));
    EXPECT_EQ(account->PlayerStatics(), (Model::PlayerStatics{won ? 100 : 0, 1, won ? 1 : 0}));
    Frames(10);
    Handle<SinglePlayer::GameOverPanel> panel = level->UIManager()->SinglePlayerGameOverPanel();
    EXPECT_TRUE(panel->Showing());
    EXPECT_EQ(panel->MViewModel().IsWin, won);
    // After the end nobody moves any more.
    const auto pieces = Me()->ActiveUnits()().size();
    Seconds(5);
    EXPECT_EQ(Me()->ActiveUnits()().size(), pieces);
    EXPECT_EQ(overs.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Variants, WholeMatchTest,
                         ::testing::Values(MatchCase{"international", ::UnitType::Black},
                                           MatchCase{"american", ::UnitType::White},
                                           MatchCase{"canadian", ::UnitType::Black}),
                         CaseName);

// Where the match is when the scene goes.
enum class Moment { MidMoveAnimation, MidComputerDelay, BeforeTheStart };
// How it goes: to the main menu, or a restart of the same match.
enum class Exit { MainMenu, Restart };

struct LeaveCase {
    Moment moment;
    Exit exit;
};

class LeaveMidMatchTest : public LevelTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveMidMatchTest, LeavingTheSceneHalfWayIsSafeAndSettlesNothingButTheLoss) {
    StartMatch(LocalMatchMode::VsComputer);
    int results = 0;
    const EventToken token = ILevelManager::GameOver.Add([&](bool) { ++results; });

    if (GetParam().moment != Moment::BeforeTheStart) {
        Seconds(2.3);
        ASSERT_FALSE(Me()->CurrentMoveInfos().empty());
        ASSERT_TRUE(TapRandomMove(*Me()));
        Frames(2);  // the piece is on its way
        if (GetParam().moment == Moment::MidComputerDelay) {
            for (int i = 0; i < 400 && handler->CurrentPlayer() != level->OpponentPlayer(); ++i)
                Frames(1);
            Seconds(0.3);  // the computer is thinking
            ASSERT_TRUE(Opponent()->IsMyTurn());
        }
    }

    const Handle<LevelManager> first = level;
    if (GetParam().exit == Exit::MainMenu) {
        level->CancelGame();
    } else {
        GameManager::StartTheGame(level->GameStartUpData());
    }
    Frames(1);
    EXPECT_FALSE(first);
    Seconds(6);  // long past any pending delay, animation or crowning

    EXPECT_EQ(results, 0);
    // Leaving for the menu after the start is a lost game; nothing else is settled.
    const bool left =
        GetParam().exit == Exit::MainMenu && GetParam().moment != Moment::BeforeTheStart;
    EXPECT_EQ(account->PlayerStatics(),
              left ? (Model::PlayerStatics{0, 1, 0}) : Model::PlayerStatics{});
    if (GetParam().exit == Exit::MainMenu) {
        EXPECT_EQ(mainMenuLoads, 1);
        EXPECT_FALSE(LevelManager::Instance());
    } else {
        // The new match runs from its own start.
        level = LevelManager::Instance();
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GameHandler()->CurrentState(), GameHandlerState::Playing);
        EXPECT_EQ(level->MyPlayer()->ActiveUnits()().size(), 20u);
    }
    ILevelManager::GameOver.Remove(token);
}

std::string LeaveName(const ::testing::TestParamInfo<LeaveCase>& info) {
    const char* moment[] = {"MidMoveAnimation", "MidComputerDelay", "BeforeTheStart"};
    return std::string(moment[int(info.param.moment)]) +
           (info.param.exit == Exit::MainMenu ? "ToTheMenu" : "ByRestart");
}

INSTANTIATE_TEST_SUITE_P(Moments, LeaveMidMatchTest,
                         ::testing::Values(LeaveCase{Moment::MidMoveAnimation, Exit::MainMenu},
                                           LeaveCase{Moment::MidMoveAnimation, Exit::Restart},
                                           LeaveCase{Moment::MidComputerDelay, Exit::MainMenu},
                                           LeaveCase{Moment::MidComputerDelay, Exit::Restart},
                                           LeaveCase{Moment::BeforeTheStart, Exit::MainMenu}),
                         LeaveName);

}  // namespace
}  // namespace LevelTests
