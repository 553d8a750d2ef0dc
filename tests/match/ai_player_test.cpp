// The computer player in a real match: game handler, timer, local turn adapters and the
// match tests' board view, all on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "fake_board.h"
#include "match/ai_player.h"
#include "match/game_handler.h"
#include "match/simple_delay_turn_adapter.h"
#include "match/timer.h"
#include "match_fixture.h"  // ClockBackend
#include "platform/engine/runtime.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/services/random.h"
#include "rules/corner_move_calculator.h"
#include "shell/flow/game_manager.h"

namespace AITests {
namespace {

using namespace Game;
using Engine::SceneObject;
using MatchTests::FakeBoard;
using MatchTests::FakeUnit;

class ComputerPlayerInAMatch : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(nullptr);
        auto backend = std::make_unique<MatchTests::ClockBackend>();
        backend->frameTime = 0.01f;
        runtime = std::make_unique<Engine::Runtime>(std::move(backend));
    }
    void TearDown() override {
        runtime.reset();
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    // Two computer players with the local modes' adapters, as a game against the computer
    // sets them up (the opponent here is a computer too).
    void BuildMatch(const std::string& ruleId, unsigned seed) {
        Platform::SeedRandom(seed);
        const ::Rule* selected = GameManager::Rules().Find(ruleId);
        ASSERT_NE(selected, nullptr);
        GameManager::SetSelectedRule(*selected);
        rule = *selected;

        root = SceneObject::Create("match");
        board = SceneObject::Create("board", root)->AddComponent<FakeBoard>(rule.BoardSize());
        board->Build();
        auto adapter = std::make_shared<SimpleDelayTurnAdapter>(DelayLimits{0.1f, 0.1f},
                                                                DelayLimits{0.1f, 0.1f});
        for (auto [side, name] :
             {std::pair{UnitType::Black, "Black"}, std::pair{UnitType::White, "White"}}) {
            auto player = SceneObject::Create(name, root)->AddComponent<AIPlayer>();
            player->Init({side, board, adapter, name, ""});
            player->SetDelayMoveTimeBound({0.7f, 1.3f});
            (side == UnitType::Black ? black : white) = player;
        }
        timer = SceneObject::Create("timer", root)->AddComponent<Timer>();
        handler = SceneObject::Create("handler", root)->AddComponent<GameHandler>();
        GameHandler::InitParams params;
        params.Board = board;
        params.WhitePlayer = white;
        params.BlackPlayer = black;
        params.Timer = timer;
        params.TurnTime = 30;
        params.UnitTemplate = board;
        params.Rule = rule;
        handler->Init(params);

        handler->TurnStart().Add([this](Handle<IPlayer>) { turnStartedAt = Engine::Time::time(); });
        handler->GameOver().Add(
            [this](const GameHandlerGameOverResult& r) { results.push_back(r); });
        for (const Handle<AIPlayer>& player : {black, white})
            player->OnPlayerRequestAcceptedToMove().Add([this](Handle<IPlayer>, MoveRequestPtr) {
                thinking.push_back(Engine::Time::time() - turnStartedAt);
            });
    }

    // Replaces the start position, reusing the match's own pieces; the rest leave the board.
    void Arrange(const std::vector<Piece>& pieces) {
        for (const auto& box : board->BoxesEnumerable()) box->SetUnit({});
        std::size_t next = 0;
        for (const Piece& piece : pieces) {
            Handle<FakeUnit> unit = board->units.at(next++);
            unit->SetUnitType(piece.kind[0] == 'B' ? UnitType::Black : UnitType::White);
            unit->crowned = piece.kind.size() > 1;
            unit->SetBox(board->BoxAt(piece.at));
            board->BoxAt(piece.at)->SetUnit(unit);
        }
        for (; next < board->units.size(); ++next) board->units[next]->SetBox({});
    }

    std::string ViewPosition() const {
        std::string text;
        for (const auto& box : board->BoxesEnumerable())
            if (Handle<IUnit> unit = box->Unit())
                text +=
                    Text(box->Coordinate()) + (unit->UnitType() == UnitType::Black ? "=B " : "=W ");
        return text;
    }

    void RunFor(double seconds) {
        const double end = Engine::Time::time() + seconds;
        while (Engine::Time::time() < end) runtime->Step();
    }
    template <class Condition>
    bool RunUntil(Condition done, double limitSeconds) {
        const double end = Engine::Time::time() + limitSeconds;
        while (!done() && Engine::Time::time() < end) runtime->Step();
        return done();
    }

    std::unique_ptr<Engine::Runtime> runtime;
    ::Rule rule;
    Handle<SceneObject> root;
    Handle<FakeBoard> board;
    Handle<AIPlayer> black, white;
    Handle<Timer> timer;
    Handle<GameHandler> handler;
    double turnStartedAt = 0;
    std::vector<double> thinking;  // seconds from each turn start to the accepted request
    std::vector<GameHandlerGameOverResult> results;
};

TEST_F(ComputerPlayerInAMatch, ThinksBetweenPointSevenAndOnePointThreeSecondsEveryTurn) {
    std::vector<double> all;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        runtime->Step();
        BuildMatch("american", seed);
        thinking.clear();
        handler->StartTheGame();
        RunFor(30);
        Engine::SceneObject::Destroy(root);
        runtime->Step();
        all.insert(all.end(), thinking.begin(), thinking.end());
    }
    ASSERT_GT(all.size(), 60u);
    for (double t : all) {
        EXPECT_GE(t, 0.7 - 1e-6);
        EXPECT_LE(t, 1.3 + 0.011);  // the call fires in the first frame past its time
    }
    // Drawn over the whole range, not a fixed delay.
    EXPECT_LT(*std::min_element(all.begin(), all.end()), 0.8);
    EXPECT_GT(*std::max_element(all.begin(), all.end()), 1.2);
}

TEST_F(ComputerPlayerInAMatch, TakesItsThinkingTimeFromItsBoundEvenGivenTheWrongWayRound) {
    for (AIPlayer::DelayBound bound : {AIPlayer::DelayBound{2.0f, 2.0f}, {2.5f, 2.0f}}) {
        runtime->Step();
        BuildMatch("american", 5);
        thinking.clear();
        black->SetDelayMoveTimeBound(bound);
        handler->StartTheGame();
        RunFor(1.95);
        EXPECT_TRUE(thinking.empty());
        ASSERT_TRUE(RunUntil([&] { return !thinking.empty(); }, 1));
        EXPECT_GE(thinking[0], 2.0 - 1e-6);
        EXPECT_LE(thinking[0], 2.5 + 0.011);
        Engine::SceneObject::Destroy(root);
        runtime->Step();
    }
}

TEST_F(ComputerPlayerInAMatch, PlaysItsCaptureThroughTheGameHandlerAndCountsTheKill) {
    BuildMatch("american", 2);
    Arrange({{{2, 2}, "B"}, {{3, 3}, "W"}, {{7, 7}, "W"}, {{0, 0}, "B"}});
    handler->StartTheGame();
    // Thinking, the jump, the flight to the tray and the pause; then the handler applies it.
    ASSERT_TRUE(RunUntil([&] { return ViewPosition() != "0,0=B 2,2=B 3,3=W 7,7=W "; }, 4));
    EXPECT_EQ(black->LastChoice(), AIChoice::Capture);
    EXPECT_EQ(ViewPosition(), "0,0=B 4,4=B 7,7=W ");
    EXPECT_EQ(black->Kills(), 1);
    EXPECT_TRUE(results.empty());
}

TEST_F(ComputerPlayerInAMatch, BlocksAThreatAndWritesItsLogLines) {
    BuildMatch("american", 4);
    Arrange({{{2, 4}, "B"}, {{0, 2}, "B"}, {{3, 5}, "W"}, {{4, 6}, "W"}});
    Platform::LogCapture log;
    handler->StartTheGame();
    ASSERT_TRUE(RunUntil([&] { return thinking.size() == 1; }, 2));
    EXPECT_EQ(black->LastChoice(), AIChoice::Block);
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(board->BoxAt({1, 3})->Unit()); }, 2));
    EXPECT_EQ(ViewPosition(), "1,3=B 2,4=B 3,5=W 4,6=W ");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Get Simple Move For Target Box",
                                                     "Simple Move For Target Box"}));
}

TEST_F(ComputerPlayerInAMatch, RefusesMovesFromOutside) {
    BuildMatch("american", 1);
    handler->StartTheGame();
    runtime->Step();
    const std::string before = ViewPosition();
    auto request = std::make_shared<MoveRequest>();
    request->Unit = board->UnitAt({2, 2});
    request->Moves = {{board->BoxAt({2, 2}), board->BoxAt({3, 3}), {}}};
    EXPECT_FALSE(black->RequestToMove(request));
    RunFor(0.2);
    EXPECT_EQ(ViewPosition(), before);
    EXPECT_TRUE(thinking.empty());
}

TEST_F(ComputerPlayerInAMatch, ADelayedMoveAfterTheMatchWasStoppedPlaysNothing) {
    BuildMatch("american", 3);
    handler->StartTheGame();
    RunFor(0.3);
    const std::string before = ViewPosition();
    handler->StopTheGame();
    Platform::LogCapture log;
    RunFor(2.0);
    EXPECT_EQ(ViewPosition(), before);
    EXPECT_TRUE(thinking.empty());
    EXPECT_FALSE(log.Contains("Warning: "));
}

TEST_F(ComputerPlayerInAMatch, LeavingTheSceneWhileItThinksOrMovesIsSafe) {
    for (bool whileMoving : {false, true}) {
        runtime->Step();
        BuildMatch("international", 7);
        thinking.clear();
        handler->StartTheGame();
        if (whileMoving) {
            // Just after the request was accepted: the move animation has begun.
            ASSERT_TRUE(RunUntil([&] { return thinking.size() == 1; }, 2));
        } else {
            RunFor(0.5);
            ASSERT_TRUE(thinking.empty());
        }
        Platform::LogCapture log;
        Engine::SceneObject::Destroy(root);
        RunFor(2.0);
        EXPECT_FALSE(log.Contains("Warning: ")) << (whileMoving ? "moving" : "thinking");
        EXPECT_FALSE(black);
        EXPECT_EQ(thinking.size(), whileMoving ? 1u : 0u);
    }
}

// Every move the computer sends is accepted: a refused one would leave the turn to run out
// of time. Matches without draws can go on for ever, so a long stretch of play is enough.
TEST_F(ComputerPlayerInAMatch, TwoComputersPlayOnWithEveryMoveAcceptedUntilOneCannotMove) {
    for (const char* id : {"american", "international", "czech"}) {
        runtime->Step();
        BuildMatch(id, 11);
        thinking.clear();
        handler->StartTheGame();
        RunUntil([&] { return !results.empty(); }, 400);
        SCOPED_TRACE(id);
        if (!results.empty()) {
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].GameOverReason, GameOverReason::End);
            // The loser really has no move left.
            BoardData model = ExtensionFunctions::ToBoardData(*board);
            CornerMoveCalculator calculator(rule);
            calculator.SetBoard(model);
            const UnitType loser = UnitTypeExtensions::Other(results[0].Winner->Type());
            EXPECT_TRUE(calculator.GetMoves(loser).empty());
            EXPECT_GT(thinking.size(), 20u);
        } else {
            EXPECT_GT(thinking.size(), 150u);  // about one move per 1.5 s
        }
        RecordProperty(std::string(id) + " moves", static_cast<int>(thinking.size()));
        RecordProperty(std::string(id) + " ended", results.empty() ? "no" : "yes");
        results.clear();
        Engine::SceneObject::Destroy(root);
        runtime->Step();
    }
}

}  // namespace
}  // namespace AITests
