#pragma once
// In-process stand-ins for the two advert networks, for tests: they show nothing, record
// every call, and let the test fire each notification when it wants (also on an advert that
// has been destroyed, to check that the game ignores stale ones).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/adverts/banner_ad_network.h"
#include "platform/adverts/rewarded_video_network.h"

namespace Platform {

class FakeBannerView : public IBannerView {
public:
    FakeBannerView(std::string unit, AdSize s, AdPosition p)
        : adUnitId(std::move(unit)), size(s), position(p) {}
    void LoadAd(const AdRequest&) override { ++loads; }
    void Destroy() override { ++destroys; }

    std::string adUnitId;
    AdSize size;
    AdPosition position;
    int loads = 0, destroys = 0;
};

class FakeInterstitialAd : public IInterstitialAd {
public:
    explicit FakeInterstitialAd(std::string unit) : adUnitId(std::move(unit)) {}
    void LoadAd(const AdRequest&) override { ++loads; }
    bool IsLoaded() const override { return loaded; }
    void Show() override { ++shows; }
    void Destroy() override { ++destroys; }

    void FireLoaded() {
        loaded = true;
        OnAdLoaded.Invoke();
    }
    void FireFailedToLoad(const std::string& reason) { OnAdFailedToLoad.Invoke(reason); }
    void FireOpening() { OnAdOpening.Invoke(); }
    void FireClosed() { OnAdClosed.Invoke(); }
    void FireLeavingApplication() { OnAdLeavingApplication.Invoke(); }

    std::string adUnitId;
    bool loaded = false;
    int loads = 0, shows = 0, destroys = 0;
};

class FakeBannerAdNetwork : public IBannerAdNetwork {
public:
    void Initialize(std::function<void()> onInitialized) override {
        ++initializations;
        lastOnInitialized = std::move(onInitialized);
    }
    std::shared_ptr<IBannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                  AdPosition position) override {
        banners.push_back(std::make_shared<FakeBannerView>(adUnitId, size, position));
        return banners.back();
    }
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) override {
        interstitials.push_back(std::make_shared<FakeInterstitialAd>(adUnitId));
        return interstitials.back();
    }

    int initializations = 0;
    std::function<void()> lastOnInitialized;
    std::vector<std::shared_ptr<FakeBannerView>> banners;            // in creation order
    std::vector<std::shared_ptr<FakeInterstitialAd>> interstitials;  // in creation order
};

class FakeRewardedVideoNetwork : public IRewardedVideoNetwork {
public:
    static constexpr const char* kDefaultPlacement = "video";

    struct Initialization {
        std::string gameId;
        bool testMode;
    };

    void Initialize(const std::string& gameId, bool testMode) override {
        initializations.push_back({gameId, testMode});
    }
    bool IsInitialized() const override { return !initializations.empty(); }
    bool IsReady(const std::string&) const override { return IsInitialized(); }
    const std::string& DefaultPlacement() const override { return _defaultPlacement; }
    void Show() override {
        ++defaultShows;
        shows.push_back(_defaultPlacement);
    }
    void Show(const std::string& placementId) override { shows.push_back(placementId); }

    void FireReady(const std::string& placementId) { NotifyReady(placementId); }
    void FireError(const std::string& message) { NotifyError(message); }
    void FireStart(const std::string& placementId) { NotifyStart(placementId); }
    void FireFinish(const std::string& placementId, ShowResult result) {
        NotifyFinish(placementId, result);
    }

    std::vector<Initialization> initializations;
    std::vector<std::string> shows;  // placements, in order (Show() records the default)
    int defaultShows = 0;            // calls of Show() without a placement

private:
    std::string _defaultPlacement = kDefaultPlacement;
};

}  // namespace Platform
