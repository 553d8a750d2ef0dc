#pragma once
// A headless runtime on a fixed 0.05 s clock with everything the menu talks to replaced by
// in-process stand-ins: memory preferences, fake advert networks, a fake review service,
// reachability that can be switched off, and stub scenes for the places the menu leaves for
// (the match, the login, the opponent search) that record what was loaded with which record.
// The current player is a guest with coins chosen per test; the realtime service is an
// in-process hub that the test can take down, and the menu's client is connected to it.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/auth_manager.h"
#include "content/resource_manager.h"
#include "economy/daily_reward_panel.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/in_process_hub.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/preference_store.h"
#include "platform/services/reachability.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "play/online_services.h"
#include "play/realtime_network_manager.h"
#include "screens/menu/main_menu_scene.h"
#include "shell/flow/game_manager.h"
#include "support/fake_ad_networks.h"
#include "support/fake_review_service.h"

namespace MenuTests {

// Reachability the test switches.
class SwitchReachability : public Platform::Reachability {
public:
    bool online = true;
    bool IsReachable() const override { return online; }
};

class MenuTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
        banners = std::make_shared<Platform::FakeBannerAdNetwork>();
        videos = std::make_shared<Platform::FakeRewardedVideoNetwork>();
        reviews = std::make_shared<Platform::FakeReviewService>();
        reachability = std::make_shared<SwitchReachability>();
        Platform::SetBannerAdNetwork(banners);
        Platform::SetRewardedVideoNetwork(videos);
        Platform::SetReviewService(reviews);
        Platform::SetReachability(reachability);
        // Today's reward collected, so its panel does not open over every menu.
        DailyRewardPanel::SetLastRewardTime(DailyRewardPanel::Now());

        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        backend = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);

        hub = Platform::InProcessRealtimeHub::Make();
        realtime = hub->NewClient();
        Platform::RealtimeAuthValues auth;
        auth.UserId = "guest-1";
        auth.Parameters = {{"username", "guest-1"}, {"token", "guest-token"}};
        realtime->SetAuthValues(auth);
        online.realtime = realtime;
        realtime->Connect(Game::RealtimeNetworkManager::GAME_VERSION);
        Frames(1);

        for (Scene scene : {Scene::MainScene, Scene::AuthScene, Scene::PlayerSelection})
            Engine::SceneManager::Register(ToString(scene), [] {});
        MainMenu::RegisterMainMenuScenes(online);
        // The menu sees a manager a test adds to `online` later.
        Engine::SceneManager::Register(ToString(Scene::MainMenu), [this] {
            parts = MainMenu::BuildMainMenuSceneParts(online);
        });
        loadToken = GameManager::BeforeSceneLoaded.Add([this](Scene scene, const std::any& data) {
            loads.push_back({scene, data});
        });
    }

    void TearDown() override {
        GameManager::BeforeSceneLoaded.Remove(loadToken);
        Auth::AuthManager::SetPlayer(nullptr);
        runtime.reset();
        for (int i = 0; i < 10 && Platform::MainThread().Drain() > 0; ++i) {
        }
        online = {};
        realtime.reset();
        hub.reset();
        GameManager::SetGameProgress(nullptr);
        Platform::SetBannerAdNetwork(nullptr);
        Platform::SetRewardedVideoNetwork(nullptr);
        Platform::SetReviewService(nullptr);
        Platform::SetReachability(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    // A guest with `coins`, logged in as the current player.
    Model::PlayerPtr LogIn(std::int32_t coins,
                           Auth::LoginMethod method = Auth::LoginMethod::Guest) {
        auto player = std::make_shared<Model::Player>();
        player->SetId("guest-1");
        player->SetName("Guest 1");
        player->SetPlayerData({coins});
        Auth::AuthManager::SetCurrentOrLastLoginMethod(method);
        Auth::AuthManager::SetPlayer(player);
        return player;
    }

    // Loads the real menu scene and runs its first frames.
    void OpenMenu() {
        Engine::SceneManager::LoadScene(ToString(Scene::MainMenu));
        Frames(2);
        ASSERT_TRUE(parts.panel) << "the menu was not built";
        loads.clear();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    void RunFor(float seconds) { Frames(int(seconds / kStep + 0.5f)); }

    // Taps the centre of the button where it is on screen, and runs the frame.
    void Tap(const Engine::Handle<Engine::Button>& button) {
        ASSERT_TRUE(button);
        const Engine::Rect r =
            button->sceneObject().GetComponent<Engine::RectTransform>()->ScreenRect();
        backend->InjectTap({r.x + r.w / 2, r.y + r.h / 2});
        runtime->Step();
    }
    void TapNamed(const std::string& name) {
        auto found = parts.buttons.find(name);
        ASSERT_NE(found, parts.buttons.end()) << "no button " << name;
        Tap(found->second);
    }

    // Scenes asked for since the menu opened, in order.
    std::vector<Scene> LoadedScenes() const {
        std::vector<Scene> scenes;
        for (const auto& load : loads) scenes.push_back(load.scene);
        return scenes;
    }
    int InterstitialShows() const {
        int shows = 0;
        for (const auto& ad : banners->interstitials) shows += ad->shows;
        return shows;
    }

    struct Load {
        Scene scene;
        std::any data;
    };

    std::shared_ptr<Platform::FakeBannerAdNetwork> banners;
    std::shared_ptr<Platform::FakeRewardedVideoNetwork> videos;
    std::shared_ptr<Platform::FakeReviewService> reviews;
    std::shared_ptr<SwitchReachability> reachability;
    std::shared_ptr<Platform::InProcessRealtimeHub> hub;
    std::shared_ptr<Platform::InProcessRealtimeClient> realtime;
    Game::OnlineServices online;  // what the menu is given
    Engine::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    MainMenu::MainMenuSceneParts parts;
    std::vector<Load> loads;
    EventToken loadToken = 0;
};

}  // namespace MenuTests
