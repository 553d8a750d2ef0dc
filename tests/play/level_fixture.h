#pragma once
// Shared by the level tests: a headless runtime on a 1/32 s virtual clock (a binary
// fraction, so delays never end exactly on a frame boundary), the persistent managers the
// program creates (GameManager, the shared dialogs, the resource manager with the
// repository's content, the advert manager on fake networks), the offline account, the
// match scene registered as the program registers it, and a stand-in main menu that counts
// its loads. Taps go through the camera onto the board, as a finger would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "content/image_task.h"
#include "content/resource_manager.h"
#include "match/local_player.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/services/random.h"
#include "play/level_manager.h"
#include "play/local_match_start.h"
#include "play/main_scene.h"
#include "rules/rules.h"
#include "shell/flow/game_manager.h"
#include "support/fake_ad_networks.h"
#include "screens/game_scenes.h"

namespace LevelTests {

using Engine::Handle;
using Engine::SceneObject;
using namespace Game;

class LevelTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 32;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(nullptr);
        Platform::SeedRandom(12345);
        ImageTask::ClearCache();
        banners = std::make_shared<Platform::FakeBannerAdNetwork>();
        videos = std::make_shared<Platform::FakeRewardedVideoNetwork>();
        Platform::SetBannerAdNetwork(banners);
        Platform::SetRewardedVideoNetwork(videos);
        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        backend = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);

        Engine::SceneManager::Register("LevelTestScene", [] {});
        Engine::SceneManager::Register("MainMenu", [this] { ++mainMenuLoads; });
        // The client the online fixtures set; none for a local match.
        Engine::SceneManager::Register(ToString(Scene::MainScene),
                                       [this] { BuildMainSceneParts(matchRealtime); });
        Engine::SceneManager::LoadScene("LevelTestScene");
        Frames(1);
        Shared::UI::CreatePersistentManagers();
        ResourceManager::Create();
        SceneObject::Create("AdsManager")->AddComponent<AdsManager>();
        Auth::AuthManager::SetPlayer(Auth::AuthManager::CreateOfflinePlayer());
        account = Auth::AuthManager::Player();
    }

    void TearDown() override {
        runtime.reset();
        // The scene's listeners leave with it.
        EXPECT_FALSE(ILevelManager::GameOver.HasListeners());
        EXPECT_FALSE(LevelManager::Instance());
        ILevelManager::SetInstance({});
        Auth::AuthManager::SetPlayer(nullptr);
        GameManager::SetGameProgress(nullptr);
        ImageTask::ClearCache();
        Platform::SetBannerAdNetwork(nullptr);
        Platform::SetRewardedVideoNetwork(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    void Seconds(double seconds) {
        const double end = Engine::Time::time() + seconds;
        while (Engine::Time::time() < end) runtime->Step();
    }

    // Opens the match scene the way the main menu does, for this rule variant.
    void StartMatch(LocalMatchMode mode, ::UnitType mine = ::UnitType::Black,
                    const std::string& ruleId = "international") {
        const ::Rule* rule = ::Rules::Default().Find(ruleId);
        ASSERT_NE(rule, nullptr) << ruleId;
        GameManager::SetSelectedRule(*rule);
        data = MakeLocalStartUpData(mode, mine);
        StartLocalMatch(data, false);
        Frames(1);  // the scene is built at the end of this frame
        level = LevelManager::Instance();
        ASSERT_TRUE(level) << "the match scene has no level manager";
        handler = level->GameHandler();
    }

    Handle<Game::Player> Me() const { return HandleCast<Game::Player>(level->MyPlayer()); }
    Handle<BasePlayer> Opponent() const { return HandleCast<BasePlayer>(level->OpponentPlayer()); }

    // A tap on the screen where the world point is drawn.
    void TapWorld(Engine::Vec3 world) {
        backend->InjectTap(Engine::Camera::Main()->WorldToScreen(world.xy()));
        Frames(1);
    }

    // Plays one of the player's legal moves, drawn at random, by tapping the piece and then
    // the final square of the move. True when the game handler accepted it.
    bool TapRandomMove(Game::Player& player) {
        std::vector<const MoveInfo*> all;
        for (const auto& perPiece : player.CurrentMoveInfos())
            for (const MoveInfo& info : perPiece) all.push_back(&info);
        if (all.empty()) return false;
        const MoveInfo pick = *all[Platform::RandomRange(0, int(all.size()))];
        int accepted = 0;
        const EventToken token = player.OnPlayerRequestAcceptedToMove().Add(
            [&accepted](Handle<IPlayer>, MoveRequestPtr) { ++accepted; });
        TapWorld(pick.Unit->SceneTransform().Position());
        if (pick.Unit && !pick.Moves.empty())
            TapWorld(pick.Moves.back().EndBox->SceneTransform().Position());
        player.OnPlayerRequestAcceptedToMove().Remove(token);
        return accepted == 1;
    }

    Engine::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    std::shared_ptr<Platform::FakeBannerAdNetwork> banners;
    std::shared_ptr<Platform::FakeRewardedVideoNetwork> videos;
    Model::PlayerPtr account;
    GameStartUpData data;
    Handle<LevelManager> level;
    Handle<IGameHandler> handler;
    int mainMenuLoads = 0;
    std::shared_ptr<Platform::IRealtimeClient> matchRealtime;  // the online match's client
};

}  // namespace LevelTests
