#pragma once
// The one place that talks to the two advert networks: the banner network's bottom banner
// (during matches) and its full-screen interstitials (at panel closings and match ends), and
// the rewarded video network's video interstitial and the rewarded video worth 300 coins.
// The preference "AdRemoved" switches off everything but the rewarded video.
//
// One persistent instance, set up by the first scene that holds it; a copy in a later scene
// destroys its own object. On its first frame it listens to the video network, initialises
// both networks and starts loading an interstitial; from then on one interstitial is always
// loading or loaded, replaced after every show, failure or exit. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/adverts/banner_ad_network.h"
#include "platform/adverts/rewarded_video_network.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

class AdsManager : public Engine::Component, public Platform::IRewardedVideoListener {
public:
    static constexpr std::int32_t REWARDED_VIDEO_COINS = 300;
    // With the server's wallet: how often, and how soon again, a video's coins are asked for
    // while the server finds the video not yet played to its end.
    static constexpr int MAX_VIDEO_CLAIMS = 4;
    static constexpr float VIDEO_CLAIM_RETRY_SECONDS = 0.5f;
    static constexpr const char* VIDEO_CLAIM_INVOKE = "ClaimVideoReward";

    // Empty before the first AdsManager and once it is destroyed.
    static Engine::Handle<AdsManager> Instance();

    // The game id at the rewarded video network (from the advert settings) and the
    // placement of the rewarded video.
    std::string gameId;
    std::string myPlacementId = "rewardedVideo";

    // The current banner (kept after DestroyBannerAd) and interstitial; empty before use.
    const std::shared_ptr<Platform::IBannerView>& BannerView() const { return _bannerView; }
    const std::shared_ptr<Platform::IInterstitialAd>& FullScreenAd() const { return _fullScreenAd; }

    // Reads "AdRemoved", writing 0 first when the key is missing: every advert check does.
    static std::int32_t AdRemoved();

    void RequestInterstial();
    void ShowFullScreenAd();
    void ShowBannerAd();
    void RequestBanner();
    void DestroyBannerAd();
    // The video network's default placement, gated by "AdRemoved".
    void ShowInterstitialAds();
    // The rewarded video; never gated.
    void RewardedAds();

    // The rewarded video network's notifications.
    void OnVideoReady(const std::string& placementId) override;
    void OnVideoError(const std::string& message) override;
    void OnVideoStart(const std::string& placementId) override;
    void OnVideoFinish(const std::string& placementId, Platform::ShowResult result) override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool IsInstance() const { return Instance().Get() == this; }
    static bool AdvertsOn() { return AdRemoved() == 0; }
    // Closed, opening, leaving the application, failed to load: a fresh one at once. A
    // notification of an interstitial already replaced changes nothing.
    void ReplaceInterstitial(const std::weak_ptr<Platform::IInterstitialAd>& notifying);
    // With the server's wallet: trades this video's token for its coins.
    void ClaimVideoReward(int attempt = 1);

    std::shared_ptr<Platform::IBannerView> _bannerView;
    std::shared_ptr<Platform::IInterstitialAd> _fullScreenAd;
    std::string _bannerAdUnitId;
    std::string _interstitialAdUnitId;
    bool _bannerViewDestroyed = false;
    bool _listening = false;
    std::string _rewardToken;     // the server's token for the video playing, once it came
    bool _rewardDue = false;      // the video finished before its token came
    std::uint64_t _videoSerial = 0;  // a token's answer counts only for its own video

    static Engine::Handle<AdsManager> _instance;
};
