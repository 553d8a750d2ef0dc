// Setting a match up: the players of each mode, the turned board, the delayed start.
#include "level_fixture.h"
#include "match/ai_player.h"
#include "shell/pref_manager.h"

namespace LevelTests {
namespace {

TEST_F(LevelTest, AGameAgainstTheComputerPutsTheHumanOnBlackAndTheComputerOnWhite) {
    StartMatch(LocalMatchMode::VsComputer);
    Handle<Game::Player> me = Me();
    Handle<AIPlayer> computer = HandleCast<AIPlayer>(level->OpponentPlayer());
    ASSERT_TRUE(me);
    ASSERT_TRUE(computer);
    EXPECT_EQ(me->sceneObject().Name(), "Player");
    EXPECT_EQ(computer->sceneObject().Name(), "AIPlayer");
    EXPECT_EQ(me->Type(), ::UnitType::Black);
    EXPECT_EQ(computer->Type(), ::UnitType::White);
    EXPECT_EQ(me->Name(), "Offline");
    EXPECT_EQ(computer->Name(), "AI \u00B7 Easy");  // the level the menu chose, beside the name
    EXPECT_EQ(computer->AvatarUrl(), "local/0");
    EXPECT_EQ(computer->DelayMoveTimeBound(), (AIPlayer::DelayBound{0.7f, 1.3f}));
    EXPECT_EQ(handler->BlackPlayer(), level->MyPlayer());
    EXPECT_EQ(handler->WhitePlayer(), level->OpponentPlayer());
    // Both players play on the theme's board, laid out for the selected variant.
    EXPECT_EQ(me->CheckBoard(), Handle<ICheckerBoard>(level->Board()));
    EXPECT_EQ(computer->CheckBoard(), Handle<ICheckerBoard>(level->Board()));
    EXPECT_EQ(level->Board()->BoardSize(), (VecInt{10, 10}));
    EXPECT_EQ(level->Board()->transform().localRotation, 0.0f);
    EXPECT_EQ(handler->TurnTime(), 30.0f);
    EXPECT_EQ(level->Timer()->Duration(), 30.0f);
    EXPECT_EQ(me->ActiveUnits()().size(), 20u);
    EXPECT_EQ(computer->ActiveUnits()().size(), 20u);
    // The match screen shows the two players.
    ASSERT_TRUE(level->UIManager());
    EXPECT_TRUE(level->UIManager()->Initialized());
    EXPECT_EQ(Handle<IProgressBar>(level->UIManager()->GamePlayPanel()->PlayerAvatar()),
              me->TimerUI());
}

TEST_F(LevelTest, AGameBetweenTwoPeopleGivesBothSidesToTapInput) {
    StartMatch(LocalMatchMode::VsPlayer, ::UnitType::Black, "american");
    Handle<Game::Player> other = HandleCast<Game::Player>(level->OpponentPlayer());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->sceneObject().Name(), "OtherPlayer");
    EXPECT_EQ(other->Name(), "Player 2");
    EXPECT_EQ(other->Type(), ::UnitType::White);
    EXPECT_EQ(level->Board()->BoardSize(), (VecInt{8, 8}));
}

// Two players on one device: with the setting on, the board turns to whoever is to move;
// off (the default) it stays as it is.
TEST_F(LevelTest, TheBoardTurnsForTheSideToMoveOnlyWhenTheSettingIsOn) {
    for (const bool turning : {false, true}) {
        SCOPED_TRACE(turning ? "on" : "off");
        PrefManager::SetBool(PrefKeys::TURN_BOARD_FOR_SIDE_TO_MOVE, turning);
        StartMatch(LocalMatchMode::VsPlayer, ::UnitType::Black, "american");
        const auto rotation = [&] { return level->Board()->transform().localRotation; };
        Seconds(2.5);  // the start delay
        EXPECT_FLOAT_EQ(rotation(), 0) << "Black moves first, from the bottom";
        ASSERT_TRUE(TapRandomMove(*Me()));
        Seconds(1.5);
        EXPECT_FLOAT_EQ(rotation(), turning ? 180 : 0) << "White to move";
        Handle<Game::Player> other = HandleCast<Game::Player>(level->OpponentPlayer());
        ASSERT_TRUE(TapRandomMove(*other));
        Seconds(1.5);
        EXPECT_FLOAT_EQ(rotation(), 0) << "Black to move again";
    }
}

TEST_F(LevelTest, TheMatchStartsTwoSecondsAfterSetUpAndTheComputerThinksUpToASecondAndAHalf) {
    int starts = 0;
    const EventToken token = LevelManager::GameStart.Add([&] { ++starts; });
    StartMatch(LocalMatchMode::VsComputer);

    Seconds(1.95);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::None);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(banners->banners.empty());

    Seconds(0.1);
    EXPECT_EQ(handler->CurrentState(), GameHandlerState::Playing);
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(banners->banners.size(), 1u);                  // the banner comes with the match
    EXPECT_EQ(handler->CurrentPlayer(), level->MyPlayer());  // Black moves first
    LevelManager::GameStart.Remove(token);

    // After the human's move, the computer's turn: its request comes 0.7 to 1.3 s after
    // its turn began (plus at most a frame).
    double computerTurnStarted = -1, computerMoved = -1;
    handler->TurnStart().Add([&](Handle<IPlayer> player) {
        if (player == level->OpponentPlayer()) computerTurnStarted = Engine::Time::time();
    });
    Opponent()->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr) { computerMoved = Engine::Time::time(); });
    Seconds(0.2);
    ASSERT_TRUE(TapRandomMove(*Me()));
    Seconds(4);
    ASSERT_GE(computerTurnStarted, 0);
    ASSERT_GE(computerMoved, 0);
    EXPECT_GE(computerMoved - computerTurnStarted, 0.7 - kStep);
    EXPECT_LE(computerMoved - computerTurnStarted, 1.3 + 2 * kStep);
}

struct ColourCase {
    ::UnitType mine;
    float rotation;
};

class TurnedBoardTest : public LevelTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TurnedBoardTest, TheLocalPlayersPiecesStartAtTheBottomOfTheScreen) {
    StartMatch(LocalMatchMode::VsComputer, GetParam().mine);
    EXPECT_EQ(level->Board()->transform().localRotation, GetParam().rotation);
    EXPECT_EQ(level->ThisUnitType(), GetParam().mine);
    EXPECT_EQ(
        GetParam().mine == ::UnitType::White ? handler->WhitePlayer() : handler->BlackPlayer(),
        level->MyPlayer());
    // Screen y grows downwards: every piece of mine lies below every piece of the opponent.
    float myHighest = 1e9f, theirLowest = -1e9f;
    for (const Handle<IUnit>& unit : Me()->ActiveUnits()())
        myHighest = std::min(
            myHighest,
            Engine::Camera::Main()->WorldToScreen(unit->SceneTransform().Position().xy()).y);
    for (const Handle<IUnit>& unit : Opponent()->ActiveUnits()())
        theirLowest = std::max(
            theirLowest,
            Engine::Camera::Main()->WorldToScreen(unit->SceneTransform().Position().xy()).y);
    EXPECT_GT(myHighest, theirLowest);
}

INSTANTIATE_TEST_SUITE_P(BothColours, TurnedBoardTest,
                         ::testing::Values(ColourCase{::UnitType::Black, 0.0f},
                                           ColourCase{::UnitType::White, 180.0f}));

TEST_F(LevelTest, AWhiteLocalPlayerWaitsForTheComputerToOpen) {
    StartMatch(LocalMatchMode::VsComputer, ::UnitType::White);
    Seconds(2.05);
    EXPECT_EQ(handler->CurrentPlayer(), level->OpponentPlayer());
    int computerMoves = 0;
    Opponent()->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr) { ++computerMoves; });
    Seconds(3);
    EXPECT_EQ(computerMoves, 1);
    EXPECT_EQ(handler->CurrentPlayer(), level->MyPlayer());
    EXPECT_FALSE(Me()->CurrentMoveInfos().empty());
}

TEST_F(LevelTest, TheMatchSceneOpenedWithoutARecordPlaysTheComputerInTheFirstRoomGroup) {
    Engine::SceneManager::LoadScene("MainScene");
    Frames(1);
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    ASSERT_TRUE(level->GameStartUpData().GameRoomGroupInfo);
    EXPECT_EQ(level->GameStartUpData().GameRoomGroupInfo->Id(),
              ResourceManager::GameRoomGroupInfos().front().Id());
    EXPECT_TRUE(HandleCast<AIPlayer>(level->OpponentPlayer()));
    Seconds(2.05);
    EXPECT_EQ(level->GameHandler()->CurrentState(), GameHandlerState::Playing);
}

}  // namespace
}  // namespace LevelTests
