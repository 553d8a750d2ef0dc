#include "ads/ads_manager.h"

#include <utility>

#include "account/auth_manager.h"
#include "ads/ad_settings.h"
#include "house_ad_creative.h"
#include "platform/backend/backend_access.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "shell/pref_manager.h"
#include "shell/singleton.h"
#include "sound/audio_manager.h"

using Platform::ShowResult;

Engine::Handle<AdsManager> AdsManager::_instance;

Engine::Handle<AdsManager> AdsManager::Instance() {
    return SingletonDetail::IsAlive(_instance) ? _instance : Engine::Handle<AdsManager>();
}

std::int32_t AdsManager::AdRemoved() {
    if (!PrefManager::HasKey(PrefKeys::AD_REMOVED)) PrefManager::SetInt(PrefKeys::AD_REMOVED, 0);
    return PrefManager::GetInt(PrefKeys::AD_REMOVED, 0);
}

void AdsManager::Awake() {
    if (Instance() && Instance().Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
        return;
    }
    _instance = SelfAs<AdsManager>();
    sceneObject().DontDestroyOnLoad();
    Ads::InstallHouseAdCreative();

    const AdSettings settings = AdSettings::LoadOrDefaults();
    gameId = settings.GameId;
    _bannerAdUnitId = settings.BannerAdUnitId;
    _interstitialAdUnitId = settings.InterstitialAdUnitId;
}

void AdsManager::Start() {
    if (!IsInstance()) return;
    Platform::IRewardedVideoNetwork& video = Platform::RewardedVideoNetwork();
    video.AddListener(
        std::dynamic_pointer_cast<Platform::IRewardedVideoListener>(shared_from_this()));
    _listening = true;
    video.Initialize(gameId, false);
    Platform::BannerAdNetwork().Initialize([] {});
    RequestInterstial();
}

void AdsManager::OnDestroy() {
    if (_listening) Platform::RewardedVideoNetwork().RemoveListener(this);
    if (_fullScreenAd) _fullScreenAd->Destroy();
    _fullScreenAd.reset();
}

// --- Interstitial -----------------------------------------------------------------------------

void AdsManager::RequestInterstial() {
    _fullScreenAd = Platform::BannerAdNetwork().CreateInterstitial(_interstitialAdUnitId);
    // Weak on both sides: the advert owns these listeners, and the manager owns the advert.
    std::weak_ptr<Platform::IInterstitialAd> ad = _fullScreenAd;
    Engine::Handle<AdsManager> self = SelfAs<AdsManager>();
    auto replace = [self, ad] {
        if (self) self->ReplaceInterstitial(ad);
    };
    _fullScreenAd->OnAdLoaded.Add([] {});  // a loaded advert waits for its show
    _fullScreenAd->OnAdFailedToLoad.Add([replace](const std::string&) { replace(); });
    _fullScreenAd->OnAdOpening.Add(replace);
    _fullScreenAd->OnAdClosed.Add(replace);
    _fullScreenAd->OnAdLeavingApplication.Add(replace);
    _fullScreenAd->LoadAd(Platform::AdRequest{});
}

void AdsManager::ReplaceInterstitial(const std::weak_ptr<Platform::IInterstitialAd>& notifying) {
    const std::shared_ptr<Platform::IInterstitialAd> ad = notifying.lock();
    if (!ad || ad != _fullScreenAd) return;
    ad->Destroy();
    RequestInterstial();
}

void AdsManager::ShowFullScreenAd() {
    if (!AdvertsOn()) return;
    // Shown whether or not it has loaded: the network decides.
    if (_fullScreenAd) _fullScreenAd->Show();
}

// --- Banner -----------------------------------------------------------------------------------

void AdsManager::ShowBannerAd() {
    if (AdvertsOn()) RequestBanner();
}

void AdsManager::RequestBanner() {
    // A banner still on screen would be orphaned by the new one (nothing could remove it
    // any more), so it goes first.
    if (_bannerView && !_bannerViewDestroyed) _bannerView->Destroy();
    _bannerView = Platform::BannerAdNetwork().CreateBannerView(
        _bannerAdUnitId, Platform::AdSize::Banner, Platform::AdPosition::Bottom);
    _bannerViewDestroyed = false;
    _bannerView->LoadAd(Platform::AdRequest{});
}

void AdsManager::DestroyBannerAd() {
    if (!_bannerView) return;
    _bannerView->Destroy();
    _bannerViewDestroyed = true;
}

// --- Rewarded video network -------------------------------------------------------------------

void AdsManager::ShowInterstitialAds() {
    if (AdvertsOn()) Platform::RewardedVideoNetwork().Show();
}

void AdsManager::RewardedAds() {
    Platform::RewardedVideoNetwork().Show(myPlacementId);
}

void AdsManager::OnVideoReady(const std::string&) {}
void AdsManager::OnVideoError(const std::string&) {}
void AdsManager::OnVideoStart(const std::string& placementId) {
    if (placementId != myPlacementId || !Model::Player::ServerOwnsWallet()) return;
    // The server's one-time token for this video: it pays on completion, once, and no sooner
    // than the video's length after this start.
    _rewardToken.clear();
    _rewardDue = false;
    const std::uint64_t video = ++_videoSerial;
    Engine::Handle<AdsManager> self = SelfAs<AdsManager>();
    Platform::GameBackend().StartRewardedVideo(
        Model::Player::NewRequestId(),
        [self, video](const Platform::BackendResult<Platform::RewardedVideoTicket>& result) {
            AdsManager* ads = self.Get();
            if (!ads || video != ads->_videoSerial) return;
            if (!result.Ok()) {
                Platform::LogWarning("No reward for this video: " + result.Error->Message);
                return;
            }
            ads->_rewardToken = result.Value.RewardToken;
            if (ads->_rewardDue) ads->ClaimVideoReward();
        });
}

void AdsManager::ClaimVideoReward(int attempt) {
    _rewardDue = false;
    const std::string token = std::exchange(_rewardToken, {});
    if (token.empty()) return;
    const std::uint64_t video = _videoSerial;
    Engine::Handle<AdsManager> self = SelfAs<AdsManager>();
    Platform::GameBackend().CompleteRewardedVideo(
        token, Model::Player::NewRequestId(),
        [self, token, video, attempt](const Platform::BackendResult<Platform::CoinsAnswer>& result) {
            const Model::PlayerPtr& player = Auth::AuthManager::Player();
            // The server counts the video's length from the moment it issued the token, a
            // little after the start here: a finish that beats it by a network round trip asks
            // again shortly.
            if (!result.Ok() && result.Error->Code == Platform::BackendErrorCode::TooEarly &&
                attempt < MAX_VIDEO_CLAIMS)
                if (AdsManager* ads = self.Get(); ads && ads->_videoSerial == video) {
                    ads->Invoke(
                        VIDEO_CLAIM_INVOKE,
                        [self, token, attempt] {
                            if (AdsManager* again = self.Get()) {
                                again->_rewardToken = token;
                                again->ClaimVideoReward(attempt + 1);
                            }
                        },
                        VIDEO_CLAIM_RETRY_SECONDS);
                    return;
                }
            if (!result.Ok()) {
                Platform::LogWarning("The video's reward was not paid: " + result.Error->Message);
                return;
            }
            if (!player) return;
            if (auto audio = AudioManager::Instance()) audio->PlayCoinSound();
            player->ShowBalance(result.Value.Balance);
        });
}

void AdsManager::OnVideoFinish(const std::string& placementId, ShowResult result) {
    if (result == ShowResult::Failed) {
        Platform::LogWarning("The ad did not finish due to an error.");
        return;
    }
    if (result != ShowResult::Finished || placementId != myPlacementId) return;
    const Model::PlayerPtr& player = Auth::AuthManager::Player();
    if (!player) {
        Platform::LogWarning("A rewarded video finished with nobody logged in: no coins added");
        return;
    }
    if (Model::Player::ServerOwnsWallet()) {
        // Paid by the server against the token of this video's start (once it has come).
        _rewardDue = true;
        if (!_rewardToken.empty()) ClaimVideoReward();
        return;
    }
    player->AddCoins(REWARDED_VIDEO_COINS);
}
