#pragma once
// Shared by the match screen tests: a headless runtime on a 0.05 s virtual clock with the
// persistent managers (GameManager, the shared dialog) and the content (sample avatars),
// the match screen built as the match scene builds it, and stand-ins for the referee, the
// players and the level manager. A real match (board, referee, timer, players) for the
// countdown tests comes from RealMatch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/game_ui_manager.h"
#include "board/i_level_manager.h"
#include "board/match_screen.h"
#include "board/theme.h"
#include "content/image_task.h"
#include "content/resource_manager.h"
#include "game_data/economy/game_room_group_info.h"
#include "match/base_player.h"
#include "match/game_handler.h"
#include "match/simple_delay_turn_adapter.h"
#include "match/timer.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "shell/flow/game_manager.h"
#include "screens/game_scenes.h"
#include "screens/shared_ui_manager.h"

namespace MatchScreenTests {

using Engine::Handle;
using Engine::SceneObject;
using namespace Game;

// A participant that only has a name, a picture address and a side.
class FakePlayer : public Engine::Component, public IPlayer {
public:
    FakePlayer(std::string name, std::string avatarUrl, ::UnitType type)
        : _name(std::move(name)), _avatarUrl(std::move(avatarUrl)), _type(type) {}
    Event<Handle<IPlayer>, MoveRequestPtr>& OnPlayerRequestAcceptedToMove() override {
        return _accepted;
    }
    const std::string& Name() const override { return _name; }
    const std::string& AvatarUrl() const override { return _avatarUrl; }
    ::UnitType Type() const override { return _type; }
    UnitFinder ActiveUnits() const override { return {}; }
    void SetActiveUnits(UnitFinder) override {}
    Handle<IGameHandler> GameHandler() const override { return {}; }
    void SetGameHandler(Handle<IGameHandler>) override {}
    std::shared_ptr<ITurnAdapter> TurnAdapter() const override { return {}; }
    void SetTurnAdapter(std::shared_ptr<ITurnAdapter>) override {}
    bool IsMyTurn() const override { return false; }
    void SetTurn(bool, std::function<void()> completed) override {
        if (completed) completed();
    }
    bool RequestToMove(MoveRequestPtr) override { return false; }

private:
    Event<Handle<IPlayer>, MoveRequestPtr> _accepted;
    std::string _name, _avatarUrl;
    ::UnitType _type;
};

// A referee whose events the test fires by hand.
class FakeGameHandler : public Engine::Component, public IGameHandler {
public:
    Event<Handle<IPlayer>>& TurnStart() override { return turnStart; }
    Event<Handle<IPlayer>>& TurnEnd() override { return turnEnd; }
    Event<const GameHandlerGameOverResult&>& GameOver() override { return gameOver; }
    Handle<IPlayer> BlackPlayer() const override { return black; }
    Handle<IPlayer> CurrentPlayer() const override { return {}; }
    TurnState CurrentTurnState() const override { return TurnState::None; }
    GameHandlerState CurrentState() const override { return GameHandlerState::None; }
    Handle<IPlayer> WhitePlayer() const override { return white; }
    float TurnElapsedTime() const override { return -1; }
    float TurnTime() const override { return turnTime; }
    void StartTheGame() override {}
    MoveTaskPtr RequestForMove(Handle<IPlayer>, MoveRequestPtr) override { return nullptr; }
    Handle<IUnit> GetUnitById(const std::string&) const override { return {}; }

    Event<Handle<IPlayer>> turnStart, turnEnd;
    Event<const GameHandlerGameOverResult&> gameOver;
    Handle<IPlayer> black, white;
    float turnTime = 30;
};

// The level manager as far as the screen reaches it: it counts CancelGame calls.
class FakeLevelManager : public Engine::Component, public ILevelManager {
public:
    Handle<IGameHandler> GameHandler() const override { return gameHandler; }
    Handle<IPlayer> MyPlayer() const override { return myPlayer; }
    Handle<IPlayer> OpponentPlayer() const override { return opponentPlayer; }
    const ::GameStartUpData& GameStartUpData() const override { return data; }
    void CancelGame() override { ++cancels; }
    std::int32_t CoinsWon() const override { return coinsWon; }
    bool Resign() override {
        ++resignations;
        return true;
    }

    Handle<IGameHandler> gameHandler;
    Handle<IPlayer> myPlayer, opponentPlayer;
    ::GameStartUpData data;
    int cancels = 0;
    int resignations = 0;
    std::int32_t coinsWon = 0;
};

// A player of the real referee that never moves: its turns end by the clock.
class IdlePlayer : public BasePlayer {
public:
    bool RequestToMove(MoveRequestPtr) override { return false; }
};

// A stake group without a theme of its own: the tests' board uses the repository's theme.
inline std::shared_ptr<const IGameRoomGroupInfo> MakeGroup(int betAmount) {
    auto themes = ResourceManager::Themes();
    return std::make_shared<GameRoomGroupGroupInfo>("test", "Test Room", betAmount,
                                                    themes.empty() ? nullptr : themes.front());
}

class MatchScreenTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(nullptr);
        ImageTask::ClearCache();
        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        backend = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);
        Engine::SceneManager::Register("MatchScreenTestScene", [] {});
        Engine::SceneManager::Register("MainScene", [this] { ++mainSceneLoads; });
        Engine::SceneManager::Register("MainMenu", [] {});
        Engine::SceneManager::LoadScene("MatchScreenTestScene");
        Frames(1);
        Shared::UI::CreatePersistentManagers();
        ResourceManager::Create();
        screen = BuildMatchScreen();
    }
    void TearDown() override {
        runtime.reset();
        // Every screen stops listening when its scene goes.
        EXPECT_FALSE(ILevelManager::GameOver.HasListeners());
        ILevelManager::SetInstance({});
        ImageTask::ClearCache();
        GameManager::SetGameProgress(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    void Seconds(float seconds) { Frames(int(seconds / kStep + 0.5f)); }

    // Taps the centre of the button as it is on screen now, in the next frame.
    void Tap(const Handle<Engine::Button>& button) {
        const Engine::Rect r =
            button->sceneObject().GetComponent<Engine::RectTransform>()->ScreenRect();
        backend->InjectTap({r.x + r.w / 2, r.y + r.h / 2});
        Frames(1);
    }
    void BackKey() {
        backend->InjectBack();
        Frames(1);
    }

    // A fake match: the local player of `myType` and the opponent, registered as the
    // level manager's; the screen is not initialised yet.
    void MakeFakeMatch(::UnitType myType, std::string myName, std::string myUrl,
                       std::string opponentName, std::string opponentUrl, int bet = 100) {
        const ::UnitType other =
            myType == ::UnitType::Black ? ::UnitType::White : ::UnitType::Black;
        Handle<SceneObject> root = SceneObject::Create("Level");
        myPlayer = SceneObject::Create("Player", root)
                       ->AddComponent<FakePlayer>(std::move(myName), std::move(myUrl), myType);
        opponent =
            SceneObject::Create("OtherPlayer", root)
                ->AddComponent<FakePlayer>(std::move(opponentName), std::move(opponentUrl), other);
        handler = root->AddComponent<FakeGameHandler>();
        handler->black = myType == ::UnitType::Black ? Handle<IPlayer>(myPlayer) : opponent;
        handler->white = myType == ::UnitType::White ? Handle<IPlayer>(myPlayer) : opponent;
        levelManager = root->AddComponent<FakeLevelManager>();
        levelManager->gameHandler = handler;
        levelManager->myPlayer = myPlayer;
        levelManager->opponentPlayer = opponent;
        levelManager->data.MyUnitType = myType;
        levelManager->data.GameRoomGroupInfo = MakeGroup(bet);
        ILevelManager::SetInstance(levelManager);
    }

    // The parts of a tile, found by name.
    template <class T>
    static Handle<T> Part(const Handle<AvatarUI>& tile, const std::string& name) {
        Handle<SceneObject> object = tile->sceneObject().FindChild(name);
        return object ? object->GetComponent<T>() : Handle<T>();
    }
    static std::string NameOf(const Handle<AvatarUI>& tile) {
        return Part<Engine::Text>(tile, "Name")->text;
    }
    static std::string CountOf(const Handle<AvatarUI>& tile) {
        return Part<Engine::Text>(tile, "Count")->text;
    }
    static int CountValue(const Handle<AvatarUI>& tile) { return std::stoi(CountOf(tile)); }
    static Engine::SpritePtr PictureOf(const Handle<AvatarUI>& tile) {
        return Part<Engine::Image>(tile, "Avatar")->sprite;
    }
    static bool Running(const Handle<AvatarUI>& tile) {
        return tile->sceneObject().FindChild("TimerActive")->ActiveSelf();
    }
    static bool Idle(const Handle<AvatarUI>& tile) {
        return tile->sceneObject().FindChild("TimerDeactive")->ActiveSelf();
    }
    bool FadeShown() const {
        return screen.gamePlayPanel->sceneObject().FindChild("Fade")->ActiveSelf();
    }

    Engine::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    MatchScreen screen;
    int mainSceneLoads = 0;

    Handle<FakePlayer> myPlayer, opponent;
    Handle<FakeGameHandler> handler;
    Handle<FakeLevelManager> levelManager;
};

// A real match on the board of the repository's first theme: two idle players, the turn
// timer and the referee, initialised the way the level manager does it.
struct RealMatch {
    std::unique_ptr<Model::Theme> themeModel;
    Handle<Game::Theme> theme;
    Handle<GameHandler> handler;
    Handle<IdlePlayer> black, white;
    Handle<FakeLevelManager> levelManager;

    RealMatch(::UnitType myType, const std::string& blackName, const std::string& whiteName) {
        themeModel = std::make_unique<Model::Theme>(ResourceManager::Themes().front());
        theme = themeModel->Instantiate();
        const ::Rule* rule = GameManager::SelectedRule();
        const int n = rule->BoardSize();
        theme->Board()->SetBoardSize({n, n});
        theme->Board()->Init();
        Handle<SceneObject> level = SceneObject::Create("LevelManager");
        black = SceneObject::Create("BlackPlayer", level)->AddComponent<IdlePlayer>();
        white = SceneObject::Create("WhitePlayer", level)->AddComponent<IdlePlayer>();
        const DelayLimits tenth{0.1f, 0.1f};
        black->Init({::UnitType::Black, theme->Board(),
                     std::make_shared<SimpleDelayTurnAdapter>(tenth, tenth), blackName, ""});
        white->Init({::UnitType::White, theme->Board(),
                     std::make_shared<SimpleDelayTurnAdapter>(tenth, tenth), whiteName, ""});
        Handle<Timer> timer = level->AddComponent<Timer>();
        handler = level->AddComponent<GameHandler>();
        handler->Init({theme->Board(), white, black, timer, 30, theme->Unit(), *rule, std::nullopt,
                       ::UnitType::Black});
        levelManager = level->AddComponent<FakeLevelManager>();
        levelManager->gameHandler = handler;
        levelManager->myPlayer = myType == ::UnitType::Black ? Handle<IPlayer>(black) : white;
        levelManager->opponentPlayer = myType == ::UnitType::Black ? Handle<IPlayer>(white) : black;
        levelManager->data.MyUnitType = myType;
        levelManager->data.GameRoomGroupInfo = MakeGroup(100);
        ILevelManager::SetInstance(levelManager);
        // What the level manager does with the referee's result.
        Handle<FakeLevelManager> manager = levelManager;
        handler->GameOver().Add([manager](const GameHandlerGameOverResult& result) {
            if (manager) ILevelManager::GameOver.Invoke(result.Winner == manager->myPlayer);
        });
    }
};

}  // namespace MatchScreenTests
