#pragma once
// Our own banner and interstitial network: house adverts for the game itself, drawn with the
// game's UI on the persistent advert overlay. A banner is a strip along the bottom (or top)
// of the screen that catches its taps; an interstitial is a full-screen card over a dimmed
// screen with a close button. Loads complete on the next frame (through the main-thread
// queue, as a real network's answers do) and never fail; an interstitial shown before it
// has loaded is ignored. Main thread only.
#include <memory>
#include <string>

#include "platform/adverts/banner_ad_network.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

namespace Platform {

class HouseBannerView : public IBannerView {
public:
    static constexpr float kHeight = 100;  // logical pixels, the whole width

    HouseBannerView(std::string adUnitId, AdSize size, AdPosition position);

    void LoadAd(const AdRequest& request) override;
    void Destroy() override;

    // The strip on screen; empty before a load and after Destroy.
    Engine::Handle<Engine::SceneObject> Strip() const { return _strip; }
    const std::string& AdUnitId() const { return _adUnitId; }

private:
    std::string _adUnitId;
    AdSize _size;
    AdPosition _position;
    bool _destroyed = false;
    Engine::Handle<Engine::SceneObject> _strip;
};

class HouseInterstitialAd : public IInterstitialAd,
                            public std::enable_shared_from_this<HouseInterstitialAd> {
public:
    explicit HouseInterstitialAd(std::string adUnitId) : _adUnitId(std::move(adUnitId)) {}

    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return _loaded && !_destroyed; }
    void Show() override;
    void Destroy() override;

    // The card on screen; empty when not showing.
    Engine::Handle<Engine::SceneObject> Card() const { return _card; }
    // What the close button does.
    void Close();

private:
    std::string _adUnitId;
    bool _loading = false, _loaded = false, _destroyed = false;
    Engine::Handle<Engine::SceneObject> _card;
};

class HouseBannerAdNetwork : public IBannerAdNetwork {
public:
    void Initialize(std::function<void()> onInitialized) override;
    bool IsInitialized() const { return _initialized; }
    std::shared_ptr<IBannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                  AdPosition position) override;
    std::shared_ptr<IInterstitialAd> CreateInterstitial(const std::string& adUnitId) override;

private:
    bool _initialized = false;
};

}  // namespace Platform
