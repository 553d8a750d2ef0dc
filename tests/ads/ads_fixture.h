#pragma once
// Shared by the advert tests: a headless runtime on a fixed 0.05 s clock, a fresh in-memory
// preference store, the fake advert networks installed process-wide, and taps on UI objects
// by name.
#include <gtest/gtest.h>

#include "platform/adverts/house_ad_overlay.h"

#include <memory>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/widgets/rect_transform.h"
#include "support/fake_ad_networks.h"

namespace AdsTests {

class AdsTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
        banners = std::make_shared<Platform::FakeBannerAdNetwork>();
        videos = std::make_shared<Platform::FakeRewardedVideoNetwork>();
        Platform::SetBannerAdNetwork(banners);
        Platform::SetRewardedVideoNetwork(videos);
        // The house adverts' screens are under test here; their frequency cap has its own.
        Platform::HouseAds::SetFrequencyCap({0, 0});
        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        backend = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);
    }
    void TearDown() override {
        runtime.reset();
        Platform::HouseAds::SetFrequencyCap({});
        Platform::HouseAds::SetMatchInPlay(false);
        Platform::SetBannerAdNetwork(nullptr);
        Platform::SetRewardedVideoNetwork(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    // Runs frames until `seconds` of engine time have passed.
    void RunFor(float seconds) { Frames(int(seconds / kStep + 0.5f)); }

    // Taps the centre of the named UI object (which must be on screen) and runs the frame.
    void TapObject(const std::string& name) {
        Engine::Handle<Engine::SceneObject> object = Engine::SceneObject::Find(name);
        ASSERT_TRUE(object) << name << " is not on screen";
        Engine::Rect rect = object->GetComponent<Engine::RectTransform>()->ScreenRect();
        backend->InjectTap({rect.x + rect.w / 2, rect.y + rect.h / 2});
        runtime->Step();
    }

    std::shared_ptr<Platform::FakeBannerAdNetwork> banners;
    std::shared_ptr<Platform::FakeRewardedVideoNetwork> videos;
    Engine::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
};

}  // namespace AdsTests
