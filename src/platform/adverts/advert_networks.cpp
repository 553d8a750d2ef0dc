// The process-wide advert networks and the listener bookkeeping shared by every rewarded
// video network.
#include <algorithm>

#include "platform/adverts/banner_ad_network.h"
#include "platform/adverts/house_banner_network.h"
#include "platform/adverts/house_rewarded_video_network.h"
#include "platform/adverts/rewarded_video_network.h"

namespace Platform {
namespace {

std::shared_ptr<IBannerAdNetwork>& BannerSlot() {
    static std::shared_ptr<IBannerAdNetwork> network;
    return network;
}
std::shared_ptr<IRewardedVideoNetwork>& VideoSlot() {
    static std::shared_ptr<IRewardedVideoNetwork> network;
    return network;
}

}  // namespace

IBannerAdNetwork& BannerAdNetwork() {
    auto& slot = BannerSlot();
    if (!slot) slot = std::make_shared<HouseBannerAdNetwork>();
    return *slot;
}

void SetBannerAdNetwork(std::shared_ptr<IBannerAdNetwork> network) {
    BannerSlot() = std::move(network);
}

IRewardedVideoNetwork& RewardedVideoNetwork() {
    auto& slot = VideoSlot();
    if (!slot) slot = std::make_shared<HouseRewardedVideoNetwork>();
    return *slot;
}

void SetRewardedVideoNetwork(std::shared_ptr<IRewardedVideoNetwork> network) {
    VideoSlot() = std::move(network);
}

// --- Listeners of a rewarded video network ---------------------------------------------------

void IRewardedVideoNetwork::AddListener(std::weak_ptr<IRewardedVideoListener> listener) {
    auto added = listener.lock();
    if (!added) return;
    for (const auto& live : LiveListeners())
        if (live == added) return;
    _listeners.push_back(std::move(listener));
}

void IRewardedVideoNetwork::RemoveListener(const IRewardedVideoListener* listener) {
    std::erase_if(_listeners, [&](const std::weak_ptr<IRewardedVideoListener>& entry) {
        auto live = entry.lock();
        return !live || live.get() == listener;
    });
}

std::size_t IRewardedVideoNetwork::ListenerCount() const {
    return (std::size_t)std::count_if(_listeners.begin(), _listeners.end(),
                                      [](const auto& entry) { return !entry.expired(); });
}

std::vector<std::shared_ptr<IRewardedVideoListener>> IRewardedVideoNetwork::LiveListeners() {
    std::erase_if(_listeners, [](const auto& entry) { return entry.expired(); });
    std::vector<std::shared_ptr<IRewardedVideoListener>> live;
    for (const auto& entry : _listeners)
        if (auto listener = entry.lock()) live.push_back(std::move(listener));
    return live;
}

// Each walks a snapshot: a listener may remove itself (or others) while being told, and one
// removed that way is still told this once.
void IRewardedVideoNetwork::NotifyReady(const std::string& placementId) {
    for (const auto& listener : LiveListeners()) listener->OnVideoReady(placementId);
}
void IRewardedVideoNetwork::NotifyError(const std::string& message) {
    for (const auto& listener : LiveListeners()) listener->OnVideoError(message);
}
void IRewardedVideoNetwork::NotifyStart(const std::string& placementId) {
    for (const auto& listener : LiveListeners()) listener->OnVideoStart(placementId);
}
void IRewardedVideoNetwork::NotifyFinish(const std::string& placementId, ShowResult result) {
    for (const auto& listener : LiveListeners()) listener->OnVideoFinish(placementId, result);
}

}  // namespace Platform
