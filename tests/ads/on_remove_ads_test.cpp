// The remove-adverts control: hidden from its first frame once adverts are off, and a tap
// that switches them off for good.
#include <optional>
#include <string>

#include "ads/ads_manager.h"
#include "ads/on_remove_ads.h"
#include "ads_fixture.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "shell/pref_manager.h"

namespace AdsTests {
namespace {

class OnRemoveAdsTest : public AdsTest {};

TEST_F(OnRemoveAdsTest, TheControlHidesItselfOnItsFirstFrameOnlyWhenAdvertsAreOff) {
    struct Case {
        std::optional<int> stored;
        bool visible;
    };
    const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
        TearDown();
        SetUp();
        if (c.stored) PrefManager::SetInt("AdRemoved", *c.stored);
        auto object = Engine::SceneObject::Create("RemoveAds");
        object->AddComponent<OnRemoveAds>();
        EXPECT_TRUE(object->ActiveSelf()) << "nothing happens before the first frame";
        Frames(1);
        EXPECT_EQ(object->ActiveSelf(), c.visible);
        EXPECT_EQ(PrefManager::GetInt("AdRemoved", -1), c.stored.value_or(0))
            << "a missing key is written as 0";
    }
}

TEST_F(OnRemoveAdsTest, TappingTheControlSwitchesAdvertsOffAndHidesIt) {
    auto canvas = Engine::CreateCanvas("canvas");
    auto object = Engine::CreateUiObject("RemoveAds", canvas, {100, 100, 300, 100});
    object->AddComponent<Engine::Image>();
    auto control = object->AddComponent<OnRemoveAds>();
    object->AddComponent<Engine::Button>()->onClick.AddListener([control] {
        if (control) control->OnRemoveAdsClicked();
    });
    auto managerObject = Engine::SceneObject::Create("AdsManager");
    auto manager = managerObject->AddComponent<AdsManager>();
    Frames(1);
    ASSERT_TRUE(object->ActiveSelf());

    TapObject("RemoveAds");
    EXPECT_EQ(PrefManager::GetInt("AdRemoved", -1), 1);
    EXPECT_FALSE(object->ActiveSelf());

    // From now on the gated adverts stay away.
    manager->ShowBannerAd();
    manager->ShowFullScreenAd();
    manager->ShowInterstitialAds();
    EXPECT_TRUE(banners->banners.empty());
    EXPECT_EQ(banners->interstitials.at(0)->shows, 0);
    EXPECT_EQ(videos->defaultShows, 0);

    // A control placed in a later scene stays hidden.
    auto later = Engine::SceneObject::Create("RemoveAds later");
    later->AddComponent<OnRemoveAds>();
    Frames(1);
    EXPECT_FALSE(later->ActiveSelf());
}

}  // namespace
}  // namespace AdsTests
