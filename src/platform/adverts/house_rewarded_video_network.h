#pragma once
// Our own rewarded video network. The "video" is a full-screen countdown of a few seconds on
// the persistent advert overlay, with a close button: it reports Finished when the countdown
// runs out and Skipped when closed early. Every placement is ready once the network is
// initialised; showing before that, or while a video is on screen, reports an error and a
// Failed finish. Counts on the engine clock, so it runs the same headless. Main thread only.
#include <memory>
#include <string>

#include "platform/adverts/rewarded_video_network.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

namespace Platform {

class HouseRewardedVideoNetwork : public IRewardedVideoNetwork,
                                  public std::enable_shared_from_this<HouseRewardedVideoNetwork> {
public:
    static constexpr const char* kDefaultPlacement = "video";
    static constexpr float kDefaultVideoSeconds = 5;

    explicit HouseRewardedVideoNetwork(float videoSeconds = kDefaultVideoSeconds)
        : _videoSeconds(videoSeconds) {}

    void Initialize(const std::string& gameId, bool testMode) override;
    bool IsInitialized() const override { return _initialized; }
    bool IsReady(const std::string& placementId) const override;
    const std::string& DefaultPlacement() const override { return _defaultPlacement; }
    void Show() override { Show(_defaultPlacement); }
    void Show(const std::string& placementId) override;

    float VideoSeconds() const { return _videoSeconds; }
    const std::string& GameId() const { return _gameId; }
    // The countdown on screen; empty when no video is showing.
    Engine::Handle<Engine::SceneObject> Screen() const { return _screen; }

    // Called by the countdown when it ends (Finished) or is closed (Skipped).
    void EndVideo(const std::string& placementId, ShowResult result);

private:
    bool Showing() const { return _screen && !_screen->IsDestroyed(); }
    // Reports a refused show later on the main thread, as a real network would.
    void Refuse(const std::string& placementId, const std::string& message);

    float _videoSeconds;
    std::string _defaultPlacement = kDefaultPlacement;
    std::string _gameId;
    bool _initialized = false, _testMode = false;
    Engine::Handle<Engine::SceneObject> _screen;
};

}  // namespace Platform
