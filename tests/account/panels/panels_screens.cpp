// Writes pictures of the statistics, leaderboard, coin store and daily reward panels over
// the top bar, drawn headless against an in-process backend with a few players, for
// looking at by eye: panels_screens OUTPUT_DIR (files panels-*.png).
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "account/auth_manager.h"
#include "account/panels/leaderboard_panel.h"
#include "account/panels/statistics_panel.h"
#include "account/panels/top_bar_panel.h"
#include "content/resource_manager.h"
#include "economy/coins_item_panel.h"
#include "economy/daily_reward_panel.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/widgets/rect_transform.h"
#include "screens/shared_panels.h"
#include "screens/shared_ui_manager.h"

namespace {

using namespace Engine;

void Drain() {
    for (int i = 0; i < 100 && Platform::MainThread().Drain() > 0; ++i) {
    }
}

std::string MakeAccount(Platform::InProcessBackend& client, const std::string& device,
                        const std::string& name, std::int32_t xp, std::int32_t played,
                        std::int32_t won, const std::string& avatar) {
    std::string id;
    client.LoginWithDevice({"DRAUGHTS", device, true}, [&id](const auto& r) {
        if (r.Ok()) id = r.Value.AccountId;
    });
    Drain();
    client.UpdateDisplayName(name, [](const auto&) {});
    client.UpdateAvatarUrl(avatar, [](const auto&) {});
    client.UpdateStatistics({{"Experience", xp}, {"GamePlayed", played}, {"GameWon", won}},
                            [](const auto&) {});
    Drain();
    return id;
}

// Builds the scene, opens one panel with `open`, runs a second and saves the last frame.
bool Shoot(const std::filesystem::path& file,
           const std::function<void(Handle<SceneObject> canvas)>& open) {
    auto backend = std::make_shared<Platform::InProcessBackend>();
    Platform::SetGameBackend(backend);
    auto engineBackend = std::make_unique<HeadlessBackend>();
    HeadlessBackend& headless = *engineBackend;
    Runtime runtime(std::move(engineBackend));
    SceneManager::Register("Panels", [] {});
    SceneManager::LoadScene("Panels");
    runtime.Step();

    const char* names[] = {"Magnus", "Ilse",   "Tomasz", "Aiko", "Rafael",
                           "Noor",   "Pieter", "Lena",   "Kofi", "Sofia"};
    for (int i = 0; i < 10; ++i) {
        Platform::InProcessBackend other = backend->NewClient();
        MakeAccount(other, "device-" + std::to_string(i), names[i], 4200 - i * 370, 90 - i * 6,
                    60 - i * 5, "local/" + std::to_string(i % 8));
    }
    const std::string id = MakeAccount(*backend, "me", "Guest20417", 1730, 48, 27, "local/3");

    ResourceManager::Create();
    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    TopBar::Create(canvas);
    Handle<SceneObject> shared = SceneObject::Create("SharedUI");
    shared->AddComponent<Shared::UIManager>(Shared::UI::BuildAlertDialog(canvas),
                                            Shared::UI::BuildProgressPanel(canvas),
                                            Shared::UI::BuildErrorPanel(canvas));

    auto player = std::make_shared<Model::Player>();
    player->SetId(id);
    player->SetName("Guest20417");
    player->SetAvatarUrl("local/3");
    player->SetPlayerData({12450});
    player->SetPlayerStatics({1730, 48, 27});
    Auth::AuthManager::SetPlayerId(id);
    Auth::AuthManager::SetPlayer(player);
    canvas->FindChild("TopBar")->GetComponent<TopBar>()->SetPlayer(player);

    for (int i = 0; i < 3; ++i) runtime.Step();
    open(canvas);
    for (int i = 0; i < 30; ++i) {
        if (i == 29) runtime.backend().RequestScreenshot(file.string());
        runtime.Step();
    }
    Auth::AuthManager::SetPlayer(nullptr);
    const bool ok =
        headless.Screenshots().Failed().empty() && !headless.Screenshots().Written().empty();
    std::cout << (ok ? "wrote " : "FAILED ") << file.string() << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: panels_screens OUTPUT_DIR\n";
        return 2;
    }
    Platform::SetLogToStderr(false);
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    bool ok = Shoot(dir / "panels-statistics.png", [](Handle<SceneObject> canvas) {
        StatsPanel::Create(canvas)->Show(true, nullptr);
    });
    ok = Shoot(dir / "panels-leaderboard.png",
               [](Handle<SceneObject> canvas) {
                   LeadersBoardPanel::Create(canvas)->Show(true, nullptr);
               }) &&
         ok;
    ok = Shoot(dir / "panels-leaderboard-offline.png",
               [](Handle<SceneObject> canvas) {
                   Auth::AuthManager::SetPlayer(nullptr);
                   Auth::AuthManager::SetPlayer(Auth::AuthManager::CreateOfflinePlayer());
                   LeadersBoardPanel::Create(canvas)->Show(true, nullptr);
               }) &&
         ok;
    ok = Shoot(dir / "panels-coin-store.png",
               [](Handle<SceneObject> canvas) {
                   CoinsItemsPanel::Create(canvas)->Show(true, nullptr);
               }) &&
         ok;
    ok = Shoot(dir / "panels-coin-store-no-player.png",
               [](Handle<SceneObject> canvas) {
                   Auth::AuthManager::SetPlayer(nullptr);
                   CoinsItemsPanel::Create(canvas)->Show(true, nullptr);
               }) &&
         ok;
    ok = Shoot(dir / "panels-daily-reward.png",
               [](Handle<SceneObject> canvas) {
                   // Day 3 collected 30 hours ago: day 4 is due.
                   DailyRewardPanel::SetLastRewardedDay(3);
                   DailyRewardPanel::SetLastRewardTime(DailyRewardPanel::Now() -
                                                       std::chrono::hours(30));
                   DailyRewardPanel::Create(canvas)->Show(true, nullptr);
               }) &&
         ok;
    Platform::SetGameBackend(nullptr);
    return ok ? 0 : 1;
}
