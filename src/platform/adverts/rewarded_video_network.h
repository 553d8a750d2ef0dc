#pragma once
// The rewarded video advert network, as the game sees it: initialised with a game id (and a
// test-mode flag), it shows a video for a placement and tells its listeners when a placement
// is ready, when something went wrong, when a video starts and how it ended. Notifications
// arrive on the main thread. The network in use is process-wide (RewardedVideoNetwork());
// the program keeps our own house network, tests set a FakeRewardedVideoNetwork.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

enum class ShowResult : std::int32_t { Failed, Skipped, Finished };

class IRewardedVideoListener {
public:
    virtual ~IRewardedVideoListener() = default;
    virtual void OnVideoReady(const std::string& placementId) = 0;
    virtual void OnVideoError(const std::string& message) = 0;
    virtual void OnVideoStart(const std::string& placementId) = 0;
    virtual void OnVideoFinish(const std::string& placementId, ShowResult result) = 0;
};

// The listener bookkeeping is shared by every network; the showing is each network's own.
class IRewardedVideoNetwork {
public:
    virtual ~IRewardedVideoNetwork() = default;

    // Listeners are held weakly: one that has gone is skipped and forgotten. Adding one
    // twice keeps one entry.
    void AddListener(std::weak_ptr<IRewardedVideoListener> listener);
    void RemoveListener(const IRewardedVideoListener* listener);
    std::size_t ListenerCount() const;

    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsReady(const std::string& placementId) const = 0;
    virtual const std::string& DefaultPlacement() const = 0;
    // The default placement, or a named one.
    virtual void Show() = 0;
    virtual void Show(const std::string& placementId) = 0;

protected:
    void NotifyReady(const std::string& placementId);
    void NotifyError(const std::string& message);
    void NotifyStart(const std::string& placementId);
    void NotifyFinish(const std::string& placementId, ShowResult result);

private:
    // Live listeners in the order of adding, dropping the ones that have gone.
    std::vector<std::shared_ptr<IRewardedVideoListener>> LiveListeners();
    std::vector<std::weak_ptr<IRewardedVideoListener>> _listeners;
};

// The process-wide network. Setting null restores the house network.
IRewardedVideoNetwork& RewardedVideoNetwork();
void SetRewardedVideoNetwork(std::shared_ptr<IRewardedVideoNetwork> network);

}  // namespace Platform
