// The computer's levels in a match: the player each level makes, the level beside the name,
// an engine that thinks off the main thread while the frames go on, and leaving mid-thought.
#include <chrono>
#include <thread>

#include "level_fixture.h"
#include "match/ai_player.h"
#include "match/engine_player.h"
#include "shell/flow/computer_level.h"

namespace LevelTests {
namespace {

using Clock = std::chrono::steady_clock;

TEST_F(LevelTest, EachLevelMakesItsPlayerAndShowsItsNameBesideTheComputers) {
    for (ComputerLevel level : kComputerLevels) {
        StoreComputerLevel(level);
        StartMatch(LocalMatchMode::VsComputer);
        Handle<BasePlayer> computer = Opponent();
        ASSERT_TRUE(computer);
        EXPECT_EQ(computer->Name(), std::string("AI \u00B7 ") + ComputerLevelName(level));
        Handle<EnginePlayer> engine = HandleCast<EnginePlayer>(computer);
        if (level == ComputerLevel::Easy) {
            EXPECT_TRUE(HandleCast<AIPlayer>(computer)) << "Easy stays the one-move player";
            EXPECT_FALSE(engine);
        } else {
            ASSERT_TRUE(engine) << ComputerLevelName(level);
            EXPECT_EQ(engine->Level(), level);
            EXPECT_EQ(engine->DelayMoveTimeBound(), (EnginePlayer::DelayBound{0.7f, 1.3f}));
        }
        this->level->CancelGame();
        Frames(2);
    }
}

TEST_F(LevelTest, TheStandInForAnOnlineOpponentIsTheEasyPlayerWithoutALevel) {
    StoreComputerLevel(ComputerLevel::Expert);
    const ::Rule* rule = ::Rules::Default().Find("international");
    GameManager::SetSelectedRule(*rule);
    data = MakeLocalStartUpData(LocalMatchMode::VsComputer, ::UnitType::Black);
    data.ComputerLevel.reset();  // what the opponent search hands over
    data.OpponentPlayerData.Name = "Maria";
    StartLocalMatch(data, false);
    Frames(1);
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    EXPECT_TRUE(HandleCast<AIPlayer>(level->OpponentPlayer()));
    EXPECT_EQ(level->OpponentPlayer()->Name(), "Maria");
}

TEST_F(LevelTest, TheLevelIsKeptInThePreferencesAndStartsAtEasy) {
    EXPECT_EQ(StoredComputerLevel(), ComputerLevel::Easy);
    StoreComputerLevel(ComputerLevel::Hard);
    EXPECT_EQ(StoredComputerLevel(), ComputerLevel::Hard);
    EXPECT_EQ(NextComputerLevel(ComputerLevel::Expert), ComputerLevel::Easy);
    EXPECT_EQ(ComputerLevelFromName("expert"), ComputerLevel::Expert);
    EXPECT_EQ(ComputerLevelFromName("impossible"), std::nullopt);
}

TEST_F(LevelTest, TheEngineThinksWhileTheFramesGoOnAndMovesNoSoonerThanTheDelay) {
    StoreComputerLevel(ComputerLevel::Expert);
    StartMatch(LocalMatchMode::VsComputer, ::UnitType::White);  // the computer opens
    Handle<EnginePlayer> engine = HandleCast<EnginePlayer>(level->OpponentPlayer());
    ASSERT_TRUE(engine);
    int accepted = 0;
    engine->OnPlayerRequestAcceptedToMove().Add(
        [&](Handle<IPlayer>, MoveRequestPtr) { ++accepted; });
    Seconds(LevelManager::START_DELAY + 0.05);
    const double turnStarted = Engine::Time::time();
    bool sawThinking = false;
    int framesWhileThinking = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (accepted == 0 && Clock::now() < deadline) {
        if (engine->Thinking()) {
            sawThinking = true;
            ++framesWhileThinking;
        }
        Frames(1);
        // Real time for the search; the virtual clock stops at the turn's end anyway.
        if (Engine::Time::time() - turnStarted > 1.5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(accepted, 1);
    EXPECT_TRUE(sawThinking);
    EXPECT_GT(framesWhileThinking, 1) << "the frame loop ran on while the engine thought";
    EXPECT_GE(Engine::Time::time() - turnStarted, 0.7 - 1e-6);
}

TEST_F(LevelTest, LeavingTheMatchWhileTheEngineThinksStopsItAtOnce) {
    StoreComputerLevel(ComputerLevel::Expert);
    StartMatch(LocalMatchMode::VsComputer, ::UnitType::White, "canadian");
    Handle<EnginePlayer> engine = HandleCast<EnginePlayer>(level->OpponentPlayer());
    ASSERT_TRUE(engine);
    Seconds(LevelManager::START_DELAY + 0.3);  // past the turn adapter's delay
    ASSERT_TRUE(engine->Thinking());
    const auto left = Clock::now();
    level->CancelGame();
    Frames(2);
    EXPECT_FALSE(engine);
    EXPECT_LT(Clock::now() - left, std::chrono::milliseconds(300));
    EXPECT_EQ(mainMenuLoads, 1);
}

}  // namespace
}  // namespace LevelTests
