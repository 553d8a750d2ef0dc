// Writes pictures of the main menu and its panels, drawn headless, for looking at by eye:
// menu_screens OUTPUT_PREFIX (e.g. /tmp/menu- gives /tmp/menu-main.png, ...).
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "account/auth_manager.h"
#include "economy/daily_reward_panel.h"
#include "platform/engine/runtime.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "shell/pref_manager.h"
#include "screens/game_scenes.h"
#include "screens/menu/help_panel.h"
#include "screens/menu/main_menu_scene.h"
#include "screens/menu/settings_panel.h"
#include "screens/menu/small_panels.h"

namespace {

// Runs the menu from a fresh runtime, lets `act` open something, runs `frames` more frames
// and saves the last one.
bool Shoot(const std::string& file, std::int32_t coins,
           const std::function<void(MainMenu::MainMenuSceneParts&)>& act, int frames = 30,
           bool dailyReward = false) {
    Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
    if (!dailyReward) DailyRewardPanel::SetLastRewardTime(DailyRewardPanel::Now());
    auto backend = std::make_unique<Engine::HeadlessBackend>();
    Engine::HeadlessBackend& headless = *backend;
    Engine::Runtime runtime(std::move(backend));
    Shared::UI::RegisterGameScenes();
    MainMenu::RegisterMainMenuScenes({});  // no server: the screens as they are offline
    MainMenu::MainMenuSceneParts parts;
    Engine::SceneManager::Register("MainMenu",
                                   [&parts] { parts = MainMenu::BuildMainMenuSceneParts({}); });

    auto player = std::make_shared<Model::Player>();
    player->SetName("Guest 4821");
    player->SetId("guest-4821");
    player->SetAvatarUrl("local/3");
    player->SetPlayerData({coins});
    Auth::AuthManager::SetCurrentOrLastLoginMethod(Auth::LoginMethod::Guest);
    Auth::AuthManager::SetPlayer(player);

    Engine::SceneManager::LoadScene("MainMenu");
    for (int i = 0; i < 20; ++i) runtime.Step();
    if (act) act(parts);
    for (int i = 0; i < frames; ++i) {
        if (i + 1 == frames) runtime.backend().RequestScreenshot(file);
        runtime.Step();
    }
    Auth::AuthManager::SetPlayer(nullptr);
    const bool ok =
        headless.Screenshots().Failed().empty() && !headless.Screenshots().Written().empty();
    std::cout << (ok ? "wrote " : "FAILED ") << file << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: menu_screens OUTPUT_PREFIX\n";
        return 2;
    }
    Platform::SetLogToStderr(false);
    const std::string prefix = argv[1];
    using Parts = MainMenu::MainMenuSceneParts;
    bool ok = Shoot(prefix + "main.png", 1250, nullptr);
    ok = Shoot(prefix + "help.png", 1250, [](Parts& p) { p.panel->OnClickHelpButton(); }) && ok;
    ok = Shoot(prefix + "help-italian.png", 1250,
               [](Parts& p) {
                   p.panel->OnClickHelpButton();
                   p.buttons["Help 5"]->Click();
               }) &&
         ok;
    ok = Shoot(prefix + "settings.png", 1250, [](Parts& p) { p.panel->OnClickSettingsButton(); }) &&
         ok;
    ok = Shoot(prefix + "sheet.png", 1250, [](Parts& p) { p.panel->OnClickMenu(); }) && ok;
    ok = Shoot(prefix + "boards.png", 1250,
               [](Parts& p) { p.manager->BoardSelectionPanel()->Show(true, nullptr); }) &&
         ok;
    ok = Shoot(prefix + "offline.png", 1250,
               [](Parts& p) { p.manager->OfflinePanel()->Show(true, nullptr); }) &&
         ok;
    ok = Shoot(
             prefix + "loading.png", 1250, [](Parts& p) { p.panel->OnClickVsComputerButton(); },
             20) &&
         ok;
    ok = Shoot(prefix + "review.png", 6000, nullptr, 10) && ok;
    ok = Shoot(
             prefix + "player-selection.png", 1250,
             [](Parts& p) {
                 PrefManager::SetInt(PrefKeys::AD_REMOVED, 1);  // no interstitial over it
                 p.panel->OnClickOnlineButton();
             },
             300) &&
         ok;
    ok = Shoot(prefix + "stats.png", 1250, [](Parts& p) { p.panel->OnClickStats(); }) && ok;
    ok = Shoot(prefix + "shop.png", 1250, [](Parts& p) { p.panel->OnClickShopButton(); }) && ok;
    ok = Shoot(prefix + "daily.png", 1250, nullptr, 30, true) && ok;
    return ok ? 0 : 1;
}
