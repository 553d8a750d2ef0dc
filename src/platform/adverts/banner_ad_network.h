#pragma once
// The banner and interstitial advert network, as the game sees it: initialise once, then
// banner views (a strip at the top or bottom of the screen) and full-screen interstitials,
// each made for an ad unit id and loaded with an ad request. The interstitial reports its
// life through five notifications, delivered on the main thread. The network in use is
// process-wide (BannerAdNetwork()); the program keeps our own house network, tests set a
// FakeBannerAdNetwork. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/adverts/ad_notification.h"

namespace Platform {

// What a load asks the network for; empty: no keywords or targeting.
struct AdRequest {};

enum class AdSize : std::int32_t { Banner };  // the standard banner
enum class AdPosition : std::int32_t { Top, Bottom };

class IBannerView {
public:
    virtual ~IBannerView() = default;
    // Fetches an advert and shows it in the strip.
    virtual void LoadAd(const AdRequest& request) = 0;
    // Removes the strip; the view does nothing after that (a second Destroy included).
    virtual void Destroy() = 0;
};

// A full-screen advert. After Destroy it fires nothing more and ignores every call; an
// advert already on screen stays there until the player closes it, as on a real network.
class IInterstitialAd {
public:
    virtual ~IInterstitialAd() = default;

    AdNotification<> OnAdLoaded;
    AdNotification<const std::string&> OnAdFailedToLoad;  // the reason
    AdNotification<> OnAdOpening;
    AdNotification<> OnAdClosed;
    AdNotification<> OnAdLeavingApplication;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the advert when it has loaded; otherwise the network ignores the call.
    virtual void Show() = 0;
    virtual void Destroy() = 0;
};

class IBannerAdNetwork {
public:
    virtual ~IBannerAdNetwork() = default;
    // `onInitialized` (may be empty) runs on the main thread once the network is ready.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual std::shared_ptr<IBannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                          AdPosition position) = 0;
    virtual std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
};

// The process-wide network. Setting null restores the house network.
IBannerAdNetwork& BannerAdNetwork();
void SetBannerAdNetwork(std::shared_ptr<IBannerAdNetwork> network);

}  // namespace Platform
