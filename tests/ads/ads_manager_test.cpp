// The advert manager against the fake networks: what its first frame sets up, the
// "AdRemoved" gate on every advert but the rewarded video, the interstitial that is replaced
// after each show, failure or exit, the banner's life, and the rewarded video's 300 coins.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/auth_manager.h"
#include "account/player.h"
#include "ads/ads_manager.h"
#include "ads_fixture.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "shell/pref_manager.h"

namespace AdsTests {
namespace {

using Platform::AdPosition;
using Platform::AdSize;
using Platform::ShowResult;

class AdsManagerTest : public AdsTest {
protected:
    void TearDown() override {
        Auth::AuthManager::SetPlayer(nullptr);
        AdsTest::TearDown();
    }

    // A manager on its own object, through its first frame.
    Engine::Handle<AdsManager> StartManager() {
        auto object = Engine::SceneObject::Create("AdsManager");
        auto manager = object->AddComponent<AdsManager>();
        Frames(1);
        return manager;
    }

    Model::PlayerPtr LogInPlayerWith(std::int32_t coins) {
        auto player = std::make_shared<Model::Player>();
        player->SetId("p1");
        Model::PlayerData data = player->PlayerData();
        data.Coins = coins;
        player->SetPlayerData(data);
        Auth::AuthManager::SetPlayer(player);
        return player;
    }
};

TEST_F(AdsManagerTest, TheFirstFrameInitialisesBothNetworksAndStartsLoadingAnInterstitial) {
    auto object = Engine::SceneObject::Create("AdsManager");
    auto manager = object->AddComponent<AdsManager>();
    EXPECT_EQ(AdsManager::Instance().Get(), manager.Get());
    EXPECT_TRUE(videos->initializations.empty()) << "nothing before the first frame";
    EXPECT_TRUE(banners->interstitials.empty());

    Frames(1);
    ASSERT_EQ(videos->initializations.size(), 1u);
    EXPECT_EQ(videos->initializations[0].gameId, "draughts-house-video");  // AdSettings.json
    EXPECT_FALSE(videos->initializations[0].testMode);
    EXPECT_EQ(videos->ListenerCount(), 1u);
    EXPECT_EQ(banners->initializations, 1);
    ASSERT_EQ(banners->interstitials.size(), 1u);
    EXPECT_EQ(banners->interstitials[0]->adUnitId, "house-interstitial");
    EXPECT_EQ(banners->interstitials[0]->loads, 1);
    EXPECT_EQ(manager->FullScreenAd(), banners->interstitials[0]);
    EXPECT_TRUE(banners->banners.empty()) << "no banner until a match asks for one";

    Frames(3);
    EXPECT_EQ(videos->initializations.size(), 1u) << "set up once only";
    EXPECT_EQ(banners->interstitials.size(), 1u);
}

TEST_F(AdsManagerTest, ACopyInALaterObjectRemovesItselfAndTheFirstSurvivesSceneChanges) {
    Engine::SceneManager::Register("Next", [] {});
    auto first = StartManager();
    Engine::SceneManager::LoadScene("Next");
    Frames(1);
    ASSERT_TRUE(first) << "the manager survives the scene change";

    auto copyObject = Engine::SceneObject::Create("AdsManager copy");
    copyObject->AddComponent<AdsManager>();
    Frames(1);
    EXPECT_FALSE(copyObject) << "the copy's object is destroyed";
    EXPECT_EQ(AdsManager::Instance().Get(), first.Get());
    EXPECT_EQ(videos->initializations.size(), 1u) << "the copy set nothing up";
    EXPECT_EQ(banners->interstitials.size(), 1u);
}

// Each advert call and what it asks of the networks, so the gate can be checked call by call.
struct AdvertCall {
    const char* name;
    std::function<void(AdsManager&)> call;
    bool gated;
};

const std::vector<AdvertCall>& AdvertCalls() {
    static const std::vector<AdvertCall> calls = {
        {"ShowBannerAd", [](AdsManager& m) { m.ShowBannerAd(); }, true},
        {"ShowFullScreenAd", [](AdsManager& m) { m.ShowFullScreenAd(); }, true},
        {"ShowInterstitialAds", [](AdsManager& m) { m.ShowInterstitialAds(); }, true},
        {"RewardedAds", [](AdsManager& m) { m.RewardedAds(); }, false},
    };
    return calls;
}

// How many adverts the networks were asked for, per call of the table above.
std::vector<int> AskedFor(const Platform::FakeBannerAdNetwork& banners,
                          const Platform::FakeRewardedVideoNetwork& videos) {
    int bannerLoads = 0;
    for (const auto& b : banners.banners) bannerLoads += b->loads;
    int interstitialShows = 0;
    for (const auto& i : banners.interstitials) interstitialShows += i->shows;
    int rewarded = 0;
    for (const auto& placement : videos.shows) rewarded += placement == "rewardedVideo";
    return {bannerLoads, interstitialShows, videos.defaultShows, rewarded};
}

TEST_F(AdsManagerTest, AdRemovedGatesEveryAdvertButTheRewardedVideo) {
    struct Case {
        std::optional<int> stored;  // none: the key is missing
        bool advertsOn;
    };
    const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < AdvertCalls().size(); ++i) {
            const AdvertCall& call = AdvertCalls()[i];
            SCOPED_TRACE(std::string(call.name) + " with AdRemoved " +
                         (c.stored ? std::to_string(*c.stored) : "missing"));
            TearDown();
            SetUp();
            auto manager = StartManager();
            if (c.stored) PrefManager::SetInt("AdRemoved", *c.stored);

            call.call(*manager);

            std::vector<int> expected(4, 0);
            if (!call.gated || c.advertsOn) expected[i] = 1;
            EXPECT_EQ(AskedFor(*banners, *videos), expected);
        }
    }
}

TEST_F(AdsManagerTest, EachGatedCallWritesAdRemovedAsZeroWhenMissingAndTheRewardedVideoDoesNot) {
    for (const AdvertCall& call : AdvertCalls()) {
        SCOPED_TRACE(call.name);
        TearDown();
        SetUp();
        auto manager = StartManager();
        ASSERT_FALSE(PrefManager::HasKey("AdRemoved")) << "setting up reads no preference";
        call.call(*manager);
        EXPECT_EQ(PrefManager::HasKey("AdRemoved"), call.gated);
        if (call.gated) {
            EXPECT_EQ(PrefManager::GetInt("AdRemoved", -1), 0);
        }
    }
}

TEST_F(AdsManagerTest, EveryExitOfTheInterstitialReplacesItAtOnceAndLoadedChangesNothing) {
    using Fire = std::function<void(Platform::FakeInterstitialAd&)>;
    struct Case {
        const char* notification;
        Fire fire;
        bool replaces;
    };
    const Case cases[] = {
        {"closed", [](auto& ad) { ad.FireClosed(); }, true},
        {"opening", [](auto& ad) { ad.FireOpening(); }, true},
        {"leaving the application", [](auto& ad) { ad.FireLeavingApplication(); }, true},
        {"failed to load", [](auto& ad) { ad.FireFailedToLoad("no fill"); }, true},
        {"loaded", [](auto& ad) { ad.FireLoaded(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notification);
        TearDown();
        SetUp();
        auto manager = StartManager();
        auto first = banners->interstitials.at(0);

        c.fire(*first);  // no frame needed: the replacement is immediate

        if (c.replaces) {
            EXPECT_EQ(first->destroys, 1);
            ASSERT_EQ(banners->interstitials.size(), 2u);
            auto second = banners->interstitials[1];
            EXPECT_EQ(second->adUnitId, "house-interstitial");
            EXPECT_EQ(second->loads, 1);
            EXPECT_EQ(manager->FullScreenAd(), second);
            // The old advert is no longer listened to: its late notices change nothing.
            first->FireClosed();
            first->FireFailedToLoad("late");
            EXPECT_EQ(banners->interstitials.size(), 2u);
            EXPECT_EQ(second->destroys, 0);
        } else {
            EXPECT_EQ(first->destroys, 0);
            EXPECT_EQ(banners->interstitials.size(), 1u);
            EXPECT_EQ(manager->FullScreenAd(), first);
        }
    }
}

TEST_F(AdsManagerTest, AFailedLoadIsRetriedEveryTimeWithoutDelay) {
    auto manager = StartManager();
    for (int attempt = 0; attempt < 5; ++attempt)
        banners->interstitials.back()->FireFailedToLoad("no fill");
    ASSERT_EQ(banners->interstitials.size(), 6u);
    for (std::size_t i = 0; i + 1 < banners->interstitials.size(); ++i)
        EXPECT_EQ(banners->interstitials[i]->destroys, 1);
    EXPECT_EQ(banners->interstitials.back()->loads, 1);
    EXPECT_EQ(banners->interstitials.back()->destroys, 0);
}

TEST_F(AdsManagerTest, TheInterstitialIsShownEvenBeforeItHasLoaded) {
    auto manager = StartManager();
    auto ad = banners->interstitials.at(0);
    ASSERT_FALSE(ad->IsLoaded());
    manager->ShowFullScreenAd();
    EXPECT_EQ(ad->shows, 1);
}

TEST_F(AdsManagerTest, ABannerComesAtTheBottomAndIsDestroyedWithoutClearingTheField) {
    auto manager = StartManager();
    manager->DestroyBannerAd();  // before any banner: nothing to do

    manager->ShowBannerAd();
    ASSERT_EQ(banners->banners.size(), 1u);
    auto banner = banners->banners[0];
    EXPECT_EQ(banner->adUnitId, "house-banner-bottom");
    EXPECT_EQ(banner->size, AdSize::Banner);
    EXPECT_EQ(banner->position, AdPosition::Bottom);
    EXPECT_EQ(banner->loads, 1);
    EXPECT_EQ(manager->BannerView(), banner);

    // A match ends: the banner goes before the interstitial is shown.
    manager->DestroyBannerAd();
    EXPECT_EQ(banner->destroys, 1);
    EXPECT_EQ(banners->interstitials.at(0)->shows, 0);
    manager->ShowFullScreenAd();
    EXPECT_EQ(banners->interstitials.at(0)->shows, 1);
    EXPECT_EQ(manager->BannerView(), banner) << "the field keeps the destroyed banner";

    // The next match gets a new banner view.
    manager->ShowBannerAd();
    ASSERT_EQ(banners->banners.size(), 2u);
    EXPECT_EQ(banner->destroys, 1) << "an already destroyed banner is not destroyed again";
    EXPECT_EQ(banners->banners[1]->loads, 1);
}

TEST_F(AdsManagerTest, ANewBannerOverOneStillShowingTakesTheOldOneAway) {
    auto manager = StartManager();
    manager->ShowBannerAd();
    manager->ShowBannerAd();
    ASSERT_EQ(banners->banners.size(), 2u);
    EXPECT_EQ(banners->banners[0]->destroys, 1) << "no orphaned banner stays on screen";
    EXPECT_EQ(banners->banners[1]->destroys, 0);
    manager->DestroyBannerAd();
    EXPECT_EQ(banners->banners[1]->destroys, 1);
}

TEST_F(AdsManagerTest, OnlyAFinishedRewardedVideoGrantsThreeHundredCoins) {
    struct Case {
        const char* placement;
        ShowResult result;
        int coinsAdded;
        bool warns;
    };
    const Case cases[] = {
        {"rewardedVideo", ShowResult::Finished, 300, false},
        {"rewardedVideo", ShowResult::Skipped, 0, false},
        {"rewardedVideo", ShowResult::Failed, 0, true},
        {"video", ShowResult::Finished, 0, false},
        {"video", ShowResult::Skipped, 0, false},
        {"video", ShowResult::Failed, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " result " + std::to_string(int(c.result)));
        TearDown();
        SetUp();
        auto manager = StartManager();
        auto player = LogInPlayerWith(1000);
        Platform::LogCapture log;

        videos->FireFinish(c.placement, c.result);
        Frames(2);  // let the backend write come back

        EXPECT_EQ(player->Coins(), 1000 + c.coinsAdded);
        EXPECT_EQ(log.Contains("Warning: The ad did not finish due to an error."), c.warns);
    }
}

TEST_F(AdsManagerTest, TheRewardedVideoStillPlaysAndPaysWithAdvertsRemoved) {
    auto manager = StartManager();
    auto player = LogInPlayerWith(50);
    PrefManager::SetInt("AdRemoved", 1);
    manager->RewardedAds();
    EXPECT_EQ(videos->shows, std::vector<std::string>{"rewardedVideo"});
    videos->FireFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_EQ(player->Coins(), 350);
}

// With the server's wallet the video's coins come from the server: a token at the start, and
// its payment at the finish, asked again while the server finds the video too short.
TEST_F(AdsManagerTest, WithTheServersWalletTheVideoIsPaidOnceAgainstItsStartsToken) {
    auto service = std::make_shared<Platform::InProcessBackend>(
        Platform::InProcessBackend::WithServerWallet());
    Platform::SetGameBackend(service);
    auto serverNow = std::chrono::system_clock::now();
    service->SetWalletClock([&] { return serverNow; });
    service->LoginWithDevice({"draughts", "video-device", true}, nullptr);
    Frames(1);
    auto manager = StartManager();
    auto player = LogInPlayerWith(1000);
    player->SetId(service->SessionAccountId());

    videos->FireStart("rewardedVideo");
    Frames(2);  // the token arrives
    serverNow += std::chrono::milliseconds(4900);  // the finish beats the server's count
    videos->FireFinish("rewardedVideo", ShowResult::Finished);
    Frames(2);
    EXPECT_EQ(service->FindAccount(player->Id())->Coins, 1000);
    serverNow += std::chrono::milliseconds(200);
    RunFor(AdsManager::VIDEO_CLAIM_RETRY_SECONDS + 0.1f);  // asked again
    Frames(2);
    EXPECT_EQ(service->FindAccount(player->Id())->Coins, 1300);
    EXPECT_EQ(player->Coins(), 1300);
    // A second finish without a new start has no token: nothing more is paid.
    videos->FireFinish("rewardedVideo", ShowResult::Finished);
    Frames(2);
    EXPECT_EQ(service->FindAccount(player->Id())->Coins, 1300);
    EXPECT_EQ(service->CallCount(Platform::BackendCalls::CompleteRewardedVideo), 2);
    EXPECT_EQ(service->CallCount(Platform::BackendCalls::UpdateUserData), 0);
    Platform::SetGameBackend(nullptr);
}

TEST_F(AdsManagerTest, ReadyErrorAndStartChangeNothingAndAFinishWithNobodyLoggedInIsHarmless) {
    auto manager = StartManager();
    auto player = LogInPlayerWith(10);
    videos->FireReady("rewardedVideo");
    videos->FireError("something");
    videos->FireStart("rewardedVideo");
    EXPECT_EQ(player->Coins(), 10);

    Auth::AuthManager::SetPlayer(nullptr);
    Platform::LogCapture log;
    videos->FireFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_TRUE(log.Contains("no coins added"));
}

TEST_F(AdsManagerTest, ADestroyedManagerStopsListeningToTheVideoNetwork) {
    auto manager = StartManager();
    ASSERT_EQ(videos->ListenerCount(), 1u);
    Engine::SceneObject::Destroy(manager->SceneObjectHandle());
    Frames(1);
    EXPECT_EQ(videos->ListenerCount(), 0u);
    EXPECT_FALSE(AdsManager::Instance());
    auto player = LogInPlayerWith(0);
    videos->FireFinish("rewardedVideo", ShowResult::Finished);
    EXPECT_EQ(player->Coins(), 0);
}

}  // namespace
}  // namespace AdsTests
