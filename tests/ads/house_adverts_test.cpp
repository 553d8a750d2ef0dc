// Our house advert networks on the headless runtime: the rewarded countdown (finished when it
// runs out, skipped when closed early, refused before initialisation or over another video),
// the interstitial card and its close button, the banner strip, and the manager driving the
// real house networks end to end.
#include <memory>
#include <string>
#include <vector>

#include "account/auth_manager.h"
#include "account/player.h"
#include "ads/ads_manager.h"
#include "ads_fixture.h"
#include "platform/adverts/house_ad_overlay.h"
#include "platform/adverts/house_banner_network.h"
#include "platform/adverts/house_rewarded_video_network.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

namespace AdsTests {
namespace {

using Platform::ShowResult;

// Writes every notification as one line.
struct RecordingListener : Platform::IRewardedVideoListener {
    std::vector<std::string> lines;
    void OnVideoReady(const std::string& p) override { lines.push_back("ready " + p); }
    void OnVideoError(const std::string& m) override { lines.push_back("error " + m); }
    void OnVideoStart(const std::string& p) override { lines.push_back("start " + p); }
    void OnVideoFinish(const std::string& p, ShowResult r) override {
        const char* names[] = {"Failed", "Skipped", "Finished"};
        lines.push_back("finish " + p + " " + names[int(r)]);
    }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

class HouseVideoTest : public AdsTest {
protected:
    static constexpr float kSeconds = 3;

    void SetUp() override {
        AdsTest::SetUp();
        network = std::make_shared<Platform::HouseRewardedVideoNetwork>(kSeconds);
        listener = std::make_shared<RecordingListener>();
        network->AddListener(listener);
    }

    std::shared_ptr<Platform::HouseRewardedVideoNetwork> network;
    std::shared_ptr<RecordingListener> listener;
};

TEST_F(HouseVideoTest, TheCountdownReportsFinishedWhenItRunsOutOnTheEngineClock) {
    network->Initialize("game", false);
    Frames(1);
    EXPECT_EQ(listener->Take(), (Lines{"ready video"}));

    network->Show("rewardedVideo");
    EXPECT_EQ(listener->Take(), (Lines{"start rewardedVideo"}));
    ASSERT_TRUE(network->Screen());
    EXPECT_FALSE(network->IsReady("rewardedVideo")) << "one video at a time";
    auto number = Engine::SceneObject::Find("Countdown")->GetComponent<Engine::Text>();
    Frames(1);
    EXPECT_EQ(number->text, "3");

    RunFor(kSeconds - 0.2f);
    EXPECT_TRUE(listener->Take().empty()) << "still counting";
    EXPECT_EQ(number->text, "1");
    EXPECT_TRUE(network->Screen());

    RunFor(0.25f);
    EXPECT_EQ(listener->Take(), (Lines{"finish rewardedVideo Finished"}));
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseRewardedVideo")) << "the screen is gone";
    EXPECT_TRUE(network->IsReady("rewardedVideo"));
    RunFor(kSeconds);
    EXPECT_TRUE(listener->Take().empty()) << "reported once";
}

TEST_F(HouseVideoTest, ClosingTheVideoEarlyReportsSkipped) {
    network->Initialize("game", false);
    Frames(1);
    listener->Take();
    network->Show(network->DefaultPlacement());
    RunFor(1);

    TapObject("HouseVideoClose");
    EXPECT_EQ(listener->Take(), (Lines{"start video", "finish video Skipped"}));
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseRewardedVideo"));
    RunFor(kSeconds);
    EXPECT_TRUE(listener->Take().empty()) << "a skipped video does not finish later";
}

TEST_F(HouseVideoTest, TapsBehindTheVideoNeverReachTheScene) {
    auto canvas = Engine::CreateCanvas("scene");
    auto behind = Engine::CreateUiObject("Behind", canvas, {0, 0, 720, 1280});
    behind->AddComponent<Engine::Image>();
    int taps = 0;
    behind->AddComponent<Engine::Button>()->onClick.AddListener([&] { ++taps; });
    network->Initialize("game", false);
    network->Show();
    TapObject("Countdown");
    EXPECT_EQ(taps, 0);
    RunFor(kSeconds + 0.1f);
    TapObject("Behind");
    EXPECT_EQ(taps, 1) << "the scene gets its taps back once the video is over";
}

TEST_F(HouseVideoTest, AShowBeforeInitialisingOrOverAnotherVideoFails) {
    network->Show("rewardedVideo");
    Frames(1);
    EXPECT_EQ(listener->Take(),
              (Lines{"error the network is not initialised", "finish rewardedVideo Failed"}));
    EXPECT_FALSE(network->Screen());

    network->Initialize("game", true);
    Frames(1);
    listener->Take();
    network->Show("rewardedVideo");
    network->Show("video");
    Frames(1);
    EXPECT_EQ(listener->Take(), (Lines{"start rewardedVideo", "error a video is already showing",
                                       "finish video Failed"}));
    RunFor(kSeconds);
    EXPECT_EQ(listener->Take(), (Lines{"finish rewardedVideo Finished"}))
        << "the first video runs on";
}

TEST_F(HouseVideoTest, AListenerThatHasGoneIsSkipped) {
    network->Initialize("game", false);
    listener.reset();
    auto second = std::make_shared<RecordingListener>();
    network->AddListener(second);
    network->AddListener(second);  // once only
    Frames(1);
    EXPECT_EQ(second->Take(), (Lines{"ready video"}));
    EXPECT_EQ(network->ListenerCount(), 1u);
}

class HouseInterstitialTest : public AdsTest {
protected:
    Platform::HouseBannerAdNetwork network;
};

TEST_F(HouseInterstitialTest, TheCardOpensWhenLoadedAndItsCloseButtonClosesIt) {
    auto ad = network.CreateInterstitial("unit");
    Lines events;
    ad->OnAdLoaded.Add([&] { events.push_back("loaded"); });
    ad->OnAdOpening.Add([&] { events.push_back("opening"); });
    ad->OnAdClosed.Add([&] { events.push_back("closed"); });

    ad->Show();  // not loaded yet: ignored
    ad->LoadAd({});
    EXPECT_FALSE(ad->IsLoaded()) << "a load answers later, never inside the call";
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseInterstitial"));
    EXPECT_TRUE(ad->IsLoaded());

    ad->Show();
    Frames(1);
    EXPECT_TRUE(Engine::SceneObject::Find("HouseInterstitial"));
    EXPECT_FALSE(ad->IsLoaded()) << "shown once";
    TapObject("HouseInterstitialClose");
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseInterstitial"));
    EXPECT_EQ(events, (Lines{"loaded", "opening", "closed"}));
}

TEST_F(HouseInterstitialTest, ADestroyedAdvertOnScreenStillClosesButTellsNobody) {
    auto ad = network.CreateInterstitial("unit");
    int closed = 0;
    ad->OnAdClosed.Add([&] { ++closed; });
    ad->LoadAd({});
    Frames(1);
    ad->Show();
    ad->Destroy();
    ad.reset();  // the game lets go of it, as the manager does when it opens
    Frames(1);
    TapObject("HouseInterstitialClose");
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseInterstitial"));
    EXPECT_EQ(closed, 0);
}

TEST_F(HouseInterstitialTest, TheBannerIsAStripAlongTheBottomUntilDestroyed) {
    auto view =
        network.CreateBannerView("unit", Platform::AdSize::Banner, Platform::AdPosition::Bottom);
    view->LoadAd({});
    Frames(1);
    auto strip = Engine::SceneObject::Find("HouseBanner");
    ASSERT_TRUE(strip);
    Engine::Rect rect = strip->GetComponent<Engine::RectTransform>()->ScreenRect();
    EXPECT_FLOAT_EQ(rect.x, 0);
    EXPECT_FLOAT_EQ(rect.w, 720);
    EXPECT_FLOAT_EQ(rect.y + rect.h, 1280);
    EXPECT_FLOAT_EQ(rect.h, Platform::HouseBannerView::kHeight);
    EXPECT_TRUE(strip->IsPersistent()) << "the overlay outlives scene changes";

    view->Destroy();
    view->Destroy();  // a second time does nothing
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseBanner"));
    view->LoadAd({});
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseBanner")) << "a destroyed view loads nothing";
}

// The manager with the house networks themselves: the rewarded video credits the player when
// the countdown ends, and the interstitial it shows at a match end can be closed.
// The frequency cap: a menu a player can use, an advert now and then.
class HouseFrequencyCapTest : public HouseVideoTest {
protected:
    void SetUp() override {
        HouseVideoTest::SetUp();
        Platform::HouseAds::SetFrequencyCap({60, 90});
        network->Initialize("game", false);
    }
    bool CardShown() const {
        return static_cast<bool>(Engine::SceneObject::Find("HouseInterstitial"));
    }
    bool VideoShown() const {
        return static_cast<bool>(Engine::SceneObject::Find("HouseRewardedVideo"));
    }
    std::shared_ptr<Platform::IInterstitialAd> Loaded() {
        auto ad = interstitials.CreateInterstitial("unit");
        ad->LoadAd({});
        Frames(1);
        return ad;
    }
    Platform::HouseBannerAdNetwork interstitials;
};

TEST_F(HouseFrequencyCapTest, InterstitialsWaitForTheQuietStartTheIntervalAndTheEndOfAMatch) {
    auto ad = Loaded();
    RunFor(30);
    ad->Show();
    Frames(1);
    EXPECT_FALSE(CardShown()) << "the first minute after start is quiet";
    EXPECT_TRUE(ad->IsLoaded()) << "a declined advert stays loaded for later";
    network->Show(network->DefaultPlacement());
    Frames(1);
    EXPECT_FALSE(VideoShown()) << "the video between screens is capped alike";

    RunFor(31);
    ad->Show();
    Frames(1);
    ASSERT_TRUE(CardShown());
    TapObject("HouseInterstitialClose");
    Frames(1);

    auto next = Loaded();
    RunFor(60);
    next->Show();
    network->Show(network->DefaultPlacement());
    Frames(1);
    EXPECT_FALSE(CardShown()) << "at most one every 90 s";
    EXPECT_FALSE(VideoShown());
    network->Show("rewardedVideo");
    Frames(1);
    EXPECT_TRUE(VideoShown()) << "the rewarded video is shown on request, whatever the cap";
    TapObject("HouseVideoClose");
    Frames(1);

    RunFor(31);
    Platform::HouseAds::SetMatchInPlay(true);
    next->Show();
    Frames(1);
    EXPECT_FALSE(CardShown()) << "none while a match is played";
    Platform::HouseAds::SetMatchInPlay(false);
    next->Show();
    Frames(1);
    EXPECT_TRUE(CardShown());
}

class HouseNetworksWithManagerTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        Platform::SetBannerAdNetwork(std::make_shared<Platform::HouseBannerAdNetwork>());
        video = std::make_shared<Platform::HouseRewardedVideoNetwork>(2);
        Platform::SetRewardedVideoNetwork(video);
        player = std::make_shared<Model::Player>();
        Model::PlayerData data = player->PlayerData();
        data.Coins = 100;
        player->SetPlayerData(data);
        Auth::AuthManager::SetPlayer(player);
        manager = Engine::SceneObject::Create("AdsManager")->AddComponent<AdsManager>();
        Frames(2);  // first frame, then the networks' answers
    }
    void TearDown() override {
        Auth::AuthManager::SetPlayer(nullptr);
        AdsTest::TearDown();
    }
    std::shared_ptr<Platform::HouseRewardedVideoNetwork> video;
    Model::PlayerPtr player;
    Engine::Handle<AdsManager> manager;
};

TEST_F(HouseNetworksWithManagerTest, WatchingTheRewardedVideoToTheEndPaysAndSkippingItDoesNot) {
    EXPECT_EQ(video->GameId(), "draughts-house-video");
    manager->RewardedAds();
    TapObject("HouseVideoClose");
    Frames(2);
    EXPECT_EQ(player->Coins(), 100);

    manager->RewardedAds();
    RunFor(2.1f);
    Frames(2);
    EXPECT_EQ(player->Coins(), 400);
}

TEST_F(HouseNetworksWithManagerTest, TheMatchEndInterstitialShowsAndClosesWhileAFreshOneLoads) {
    manager->ShowBannerAd();
    Frames(1);
    ASSERT_TRUE(Engine::SceneObject::Find("HouseBanner"));
    auto shown = manager->FullScreenAd();
    ASSERT_TRUE(shown->IsLoaded());

    manager->DestroyBannerAd();
    manager->ShowFullScreenAd();
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseBanner"));
    EXPECT_TRUE(Engine::SceneObject::Find("HouseInterstitial"));
    EXPECT_NE(manager->FullScreenAd(), shown) << "replaced as soon as it opened";
    EXPECT_TRUE(manager->FullScreenAd()->IsLoaded()) << "and the next one has loaded";

    TapObject("HouseInterstitialClose");
    Frames(1);
    EXPECT_FALSE(Engine::SceneObject::Find("HouseInterstitial"));
    manager->ShowFullScreenAd();
    Frames(1);
    EXPECT_TRUE(Engine::SceneObject::Find("HouseInterstitial")) << "the next show works too";
}

}  // namespace
}  // namespace AdsTests
