// Takebacks against the computer, on the real board view: the player's last move and the
// computer's answer go back with their captures, crowns and tray slots, the turn clock starts
// over, and a match with a takeback pays no winnings (offline here; with the server's wallet
// the result tells it how many moves were taken back, and the shortened move list still
// replays). No takeback with two people on one device.
#include <algorithm>
#include <string>
#include <vector>

#include "board/checker_board.h"
#include "level_fixture.h"
#include "match/engine_player.h"
#include "match/game_handler.h"
#include "match/timer.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace LevelTests {
namespace {

// Every piece on the board view by square, "x,y:b" (a Black man) or "x,y:W" (a White king).
std::vector<std::string> Layout(const ICheckerBoard& board) {
    std::vector<std::string> pieces;
    for (const Handle<IBox>& box : board.BoxesEnumerable()) {
        const Handle<IUnit> unit = box ? box->Unit() : Handle<IUnit>();
        if (!unit) continue;
        std::string text =
            std::to_string(box->Coordinate().x) + "," + std::to_string(box->Coordinate().y) + ":";
        const bool black = unit->UnitType() == ::UnitType::Black;
        text += unit->Crowned() ? (black ? 'B' : 'W') : (black ? 'b' : 'w');
        pieces.push_back(text);
    }
    return pieces;
}

class TakebackTest : public LevelTest {
protected:
    void TearDown() override {
        LevelTest::TearDown();
        Platform::SetGameBackend(nullptr);
    }
    // A match against the computer from `fen` (or the start), the player Black and first.
    void Start(const std::string& fen = {}, bool staked = false) {
        GameManager::SetSelectedRule(*::Rules::Default().Find("international"));
        data = MakeLocalStartUpData(LocalMatchMode::VsComputer, ::UnitType::Black);
        data.StartPosition = fen;
        StartLocalMatch(data, staked);
        Frames(3);
        level = LevelManager::Instance();
        ASSERT_TRUE(level);
        handler = level->GameHandler();
        Seconds(2.5);  // the start delay, then the turn reaches the player
        ASSERT_EQ(handler->CurrentPlayer(), level->MyPlayer());
    }
    Game::GameHandler& Handler() { return *HandleCast<Game::GameHandler>(handler); }
    // Plays a move of the player's and waits until the computer has answered.
    void MoveAndAwaitAnswer() {
        const std::size_t played = handler->MoveTexts().size();
        ASSERT_TRUE(TapRandomMove(*Me()));
        AwaitAnswer(played);
    }
    // Waits until the computer has answered the player's move that followed `played` moves.
    void AwaitAnswer(std::size_t played) {
        const double deadline = Engine::Time::time() + 10;
        while ((handler->MoveTexts().size() < played + 2 ||
                handler->CurrentPlayer() != level->MyPlayer()) &&
               Engine::Time::time() < deadline)
            Frames(1);
        ASSERT_EQ(handler->MoveTexts().size(), played + 2);
        ASSERT_EQ(handler->CurrentPlayer(), level->MyPlayer());
        Seconds(0.3);  // the turn's start has reached the player
    }
};

TEST_F(TakebackTest, ACaptureThatCrownedGoesBackWithItsPieceAndTraySlotAndTheClockStartsOver) {
    // Black's only move, 13x2, takes the man on 8 and crowns; the computer then moves a man.
    Start("B:W8,40:B13,46");
    const auto board = level->Board();
    const std::vector<std::string> before = Layout(*board);
    const std::size_t freeSlots = board->WhiteFreeHoldBoxes().size();
    const std::size_t history = Handler().History().Size();
    const Handle<IUnit> mover = Me()->CurrentMoveInfos().at(0).at(0).Unit;
    MoveAndAwaitAnswer();
    ASSERT_EQ(handler->MoveTexts().size(), 2u);
    EXPECT_EQ(handler->MoveTexts()[0], "13x2");
    ASSERT_TRUE(mover->Crowned());
    ASSERT_EQ(board->WhiteFreeHoldBoxes().size(), freeSlots - 1);
    Seconds(5);
    ASSERT_LT(level->Timer()->TimeLeft(), level->Timer()->Duration() - 4);

    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);  // the turn handed back to the player
    EXPECT_EQ(Layout(*board), before);
    EXPECT_FALSE(mover->Crowned());
    EXPECT_EQ(mover->Size(), board->UnitSize());
    EXPECT_EQ(board->WhiteFreeHoldBoxes().size(), freeSlots);
    EXPECT_EQ(Handler().ActiveUnits().size(), 4u);  // 8 is back
    EXPECT_TRUE(handler->MoveTexts().empty());
    EXPECT_TRUE(Handler().PlayedMoves().empty());
    EXPECT_EQ(Handler().History().Size(), history);
    EXPECT_TRUE(Handler().LastMoveBoxes().empty());
    EXPECT_EQ(level->Takebacks(), 1);
    // The clock: the whole turn again, and running.
    EXPECT_EQ(handler->CurrentPlayer(), level->MyPlayer());
    EXPECT_TRUE(level->Timer()->Running());
    EXPECT_GT(level->Timer()->TimeLeft(), level->Timer()->Duration() - 0.5f);
    Seconds(1);
    EXPECT_LT(level->Timer()->TimeLeft(), level->Timer()->Duration() - 0.5f);
    // Nothing older is left to take back, and the capture can be played again.
    EXPECT_FALSE(level->TakeBack());
    MoveAndAwaitAnswer();
    EXPECT_EQ(handler->MoveTexts()[0], "13x2");
    EXPECT_EQ(board->WhiteFreeHoldBoxes().size(), freeSlots - 1);
}

TEST_F(TakebackTest, TakebacksGoBackOnePairAtATimeAndOnlyOnThePlayersTurn) {
    Start();
    const auto board = level->Board();
    const std::vector<std::string> start = Layout(*board);
    EXPECT_FALSE(level->TakeBack()) << "nothing played yet";
    MoveAndAwaitAnswer();
    const std::vector<std::string> afterOnePair = Layout(*board);
    const std::vector<std::string> firstPair = handler->MoveTexts();
    MoveAndAwaitAnswer();
    ASSERT_EQ(handler->MoveTexts().size(), 4u);

    // While the computer is to move there is nothing the player may take back.
    ASSERT_TRUE(TapRandomMove(*Me()));
    EXPECT_FALSE(level->TakeBack());
    AwaitAnswer(4);
    ASSERT_EQ(handler->MoveTexts().size(), 6u);

    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);
    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);
    EXPECT_EQ(Layout(*board), afterOnePair);
    EXPECT_EQ(handler->MoveTexts(), firstPair);
    ASSERT_EQ(Handler().LastMoveBoxes().size(), 2u);
    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);
    EXPECT_EQ(Layout(*board), start);
    EXPECT_EQ(level->Takebacks(), 3);
    // A takeback right after another, before the turn is back, is refused.
    MoveAndAwaitAnswer();
    ASSERT_TRUE(level->TakeBack());
    EXPECT_FALSE(level->TakeBack());
}

TEST_F(TakebackTest, TheSearchingComputerForgetsThePositionsThatWereTakenBack) {
    // Kings only, too far apart to capture: every move can repeat, so the engine keeps every
    // position it saw.
    GameManager::SetSelectedRule(*::Rules::Default().Find("american"));
    data = MakeLocalStartUpData(LocalMatchMode::VsComputer, ::UnitType::Black);
    data.StartPosition = "B:WK29,K32:BK1,K4";
    data.ComputerLevel = ComputerLevel::Medium;
    StartLocalMatch(data, false);
    Frames(3);
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    handler = level->GameHandler();
    Seconds(2.5);
    const auto engine = HandleCast<EnginePlayer>(level->OpponentPlayer());
    ASSERT_TRUE(engine);
    MoveAndAwaitAnswer();
    MoveAndAwaitAnswer();
    ASSERT_EQ(engine->PositionsSeen().Hashes().size(), 4u);
    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);
    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);
    MoveAndAwaitAnswer();
    // Its turn's position and its answer: nothing of the game that was taken back.
    EXPECT_EQ(engine->PositionsSeen().Hashes().size(), 2u);
}

TEST_F(TakebackTest, AWinAfterATakebackGivesBackOnlyTheStake) {
    Start({}, /*staked=*/true);
    const std::int32_t stake = level->GameStartUpData().StakeTaken;
    ASSERT_GT(stake, 0);
    MoveAndAwaitAnswer();
    ASSERT_TRUE(level->TakeBack());
    level->Settle({MatchOutcome::Win, GameOverReason::End});
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS);
    EXPECT_EQ(level->CoinsWon(), stake);
    EXPECT_EQ(account->PlayerStatics().GameWon, 1);
}

TEST_F(TakebackTest, TheButtonAsksBeforeTheFirstTakebackOnlyAndTheMarksFollow) {
    Start();
    const auto panel = level->UIManager()->GamePlayPanel();
    const auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(panel && dialog);
    const std::vector<std::string> start = Layout(*level->Board());
    MoveAndAwaitAnswer();
    MoveAndAwaitAnswer();
    const auto firstAnswer = Handler().LastMoveBoxes();
    ASSERT_EQ(firstAnswer.size(), 2u);

    panel->TakeBack();
    Frames(2);
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, GamePlayPanel::TAKEBACK_TITLE);
    EXPECT_EQ(dialog->MViewModel().Message, GamePlayPanel::TAKEBACK_MESSAGE);
    EXPECT_EQ(handler->MoveTexts().size(), 4u) << "nothing goes back before the answer";
    // "No" leaves the match as it is; the next tap asks again.
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(0).Action);
    Seconds(0.5);
    EXPECT_EQ(level->Takebacks(), 0);
    panel->TakeBack();
    Frames(2);
    ASSERT_TRUE(dialog->Showing());
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(1).Action);
    Seconds(0.5);
    EXPECT_EQ(level->Takebacks(), 1);
    EXPECT_EQ(handler->MoveTexts().size(), 2u);
    EXPECT_EQ(panel->LastMoveBoxes(), Handler().LastMoveBoxes());
    // Once told, the player is not asked again.
    panel->TakeBack();
    Seconds(0.5);
    EXPECT_FALSE(dialog->Showing());
    EXPECT_EQ(Layout(*level->Board()), start);
    EXPECT_TRUE(panel->LastMoveBoxes().empty());
    panel->TakeBack();
    Frames(1);
    EXPECT_EQ(panel->ShownHint(), GamePlayPanel::NO_TAKEBACK_HINT);
}

TEST_F(TakebackTest, TwoPeopleOnOneDeviceHaveNoTakeback) {
    GameManager::SetSelectedRule(*::Rules::Default().Find("international"));
    StartMatch(LocalMatchMode::VsPlayer);
    Seconds(2.1);
    EXPECT_FALSE(level->TakebacksAllowed());
    ASSERT_TRUE(TapRandomMove(*Me()));
    Seconds(1);
    const std::size_t played = handler->MoveTexts().size();
    ASSERT_EQ(played, 1u);
    EXPECT_FALSE(level->TakeBack());
    EXPECT_EQ(handler->MoveTexts().size(), played);
}

// The in-process backend keeping the wallet as the server does, and the results it was sent.
class RecordingBackend : public Platform::InProcessBackend {
public:
    RecordingBackend() : InProcessBackend(InProcessBackend::WithServerWallet()) {}
    void FinishComputerMatch(
        const Platform::ComputerMatchResult& result,
        Platform::BackendCallback<Platform::ComputerMatchAnswer> done) override {
        results.push_back(result);
        InProcessBackend::FinishComputerMatch(result, [this, done](const auto& answer) {
            answers.push_back(answer.Ok());
            if (done) done(answer);
        });
    }
    std::vector<Platform::ComputerMatchResult> results;
    std::vector<bool> answers;
};

TEST_F(TakebackTest, TheServerIsToldOfTheTakebacksAndReplaysTheMovesLeft) {
    auto service = std::make_shared<RecordingBackend>();
    Platform::SetGameBackend(service);
    service->LoginWithDevice({"draughts", "device-1", true}, nullptr);
    Frames(1);
    auto player = std::make_shared<Model::Player>();
    player->SetId(service->SessionAccountId());
    player->SetPlayerData(Model::PlayerData{1000});
    Auth::AuthManager::SetPlayer(player);
    Start({}, /*staked=*/true);
    ASSERT_FALSE(level->GameStartUpData().ComputerMatchId.empty());
    MoveAndAwaitAnswer();
    MoveAndAwaitAnswer();
    ASSERT_TRUE(level->TakeBack());
    Seconds(0.5);
    MoveAndAwaitAnswer();
    const std::vector<std::string> moves = Handler().PlayedMoves();
    ASSERT_EQ(moves.size(), 4u);
    ASSERT_TRUE(level->Resign());
    Frames(3);
    ASSERT_EQ(service->results.size(), 1u);
    EXPECT_EQ(service->results[0].Takebacks, 1);
    EXPECT_EQ(service->results[0].Moves, moves);
    EXPECT_EQ(service->answers, std::vector<bool>{true}) << "the replay refused the moves";
}

}  // namespace
}  // namespace LevelTests
