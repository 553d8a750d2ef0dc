// Writes pictures of our house adverts over the demonstration scene, to look at:
//   ads_screens OUT_DIR  ->  house_banner.png, house_interstitial.png, house_rewarded.png
#include <iostream>
#include <memory>
#include <string>

#include "demo/demo_scene.h"
#include "platform/adverts/house_banner_network.h"
#include "platform/adverts/house_rewarded_video_network.h"
#include "platform/engine/runtime.h"
#include "platform/render/headless_backend.h"
#include "platform/services/preference_store.h"

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto owned = std::make_unique<Engine::HeadlessBackend>(1.0f / 60);
    Engine::HeadlessBackend* backend = owned.get();
    Engine::Runtime runtime(std::move(owned));
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) runtime.Step();
    };
    auto shoot = [&](const std::string& name) {
        backend->RequestScreenshot(out + "/" + name);
        runtime.Step();
    };

    Engine::SceneManager::Register(Program::kDemoScene, Program::BuildDemoScene);
    Engine::SceneManager::LoadScene(Program::kDemoScene);
    frames(60);

    Platform::HouseBannerAdNetwork banners;
    auto banner = banners.CreateBannerView("house-banner-bottom", Platform::AdSize::Banner,
                                           Platform::AdPosition::Bottom);
    banner->LoadAd({});
    frames(2);
    shoot("house_banner.png");

    auto interstitial = banners.CreateInterstitial("house-interstitial");
    interstitial->LoadAd({});
    frames(1);
    interstitial->Show();
    frames(30);
    shoot("house_interstitial.png");
    std::static_pointer_cast<Platform::HouseInterstitialAd>(interstitial)->Close();
    banner->Destroy();

    auto video = std::make_shared<Platform::HouseRewardedVideoNetwork>();
    video->Initialize("draughts-house-video", false);
    frames(1);
    video->Show("rewardedVideo");
    frames(90);  // 1.5 s into the countdown
    shoot("house_rewarded.png");

    int failed = int(backend->Screenshots().Failed().size());
    for (const auto& path : backend->Screenshots().Written()) std::cout << path << "\n";
    return failed == 0 && backend->Screenshots().Written().size() == 3 ? 0 : 1;
}
