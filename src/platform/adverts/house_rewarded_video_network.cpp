#include "platform/adverts/house_rewarded_video_network.h"

#include <cmath>

#include "platform/adverts/house_ad_overlay.h"
#include "platform/engine/runtime.h"
#include "platform/engine/screen_cover.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

namespace Platform {

using namespace Engine;
using namespace HouseAds;

namespace {

constexpr Color kScreenBack{0x10, 0x16, 0x13, 255};
constexpr Color kTrack{255, 255, 255, 40};

// Runs the countdown of one video: the number, the bar, and the end.
class HouseVideoCountdown : public Component {
public:
    std::weak_ptr<HouseRewardedVideoNetwork> network;
    std::string placementId;
    double startedAt = 0;
    float seconds = 5;
    Handle<Text> number;
    Handle<RectTransform> bar;
    float barWidth = 0;

    void Skip() { End(ShowResult::Skipped); }

protected:
    void Update() override {
        const float elapsed = float(Time::time() - startedAt);
        const float left = std::max(0.0f, seconds - elapsed);
        if (number) number->text = std::to_string(int(std::ceil(left)));
        if (bar) bar->size.x = barWidth * std::min(1.0f, elapsed / seconds);
        // The clock sums float steps, so allow for a hair of rounding at the end.
        if (elapsed + 1e-4f >= seconds) End(ShowResult::Finished);
    }

private:
    void End(ShowResult result) {
        if (_ended) return;
        _ended = true;
        if (auto owner = network.lock()) owner->EndVideo(placementId, result);
    }
    bool _ended = false;
};

}  // namespace

void HouseRewardedVideoNetwork::Initialize(const std::string& gameId, bool testMode) {
    _gameId = gameId;
    _testMode = testMode;
    if (_initialized) return;
    _initialized = true;
    std::weak_ptr<HouseRewardedVideoNetwork> weak = weak_from_this();
    MainThread().Post([weak] {
        if (auto self = weak.lock()) self->NotifyReady(self->_defaultPlacement);
    });
}

bool HouseRewardedVideoNetwork::IsReady(const std::string&) const {
    return _initialized && !Showing();
}

void HouseRewardedVideoNetwork::Refuse(const std::string& placementId, const std::string& message) {
    LogWarning("House video: " + message);
    std::weak_ptr<HouseRewardedVideoNetwork> weak = weak_from_this();
    MainThread().Post([weak, placementId, message] {
        auto self = weak.lock();
        if (!self) return;
        self->NotifyError(message);
        self->NotifyFinish(placementId, ShowResult::Failed);
    });
}

void HouseRewardedVideoNetwork::Show(const std::string& placementId) {
    if (!_initialized) return Refuse(placementId, "the network is not initialised");
    if (Showing()) return Refuse(placementId, "a video is already showing");
    Handle<SceneObject> overlay = Overlay();
    if (!overlay) return Refuse(placementId, "there is no screen to show the video on");
    // The video between screens is capped like the interstitial; the rewarded one is asked for.
    if (placementId == _defaultPlacement && !TakeFullScreenSlot()) return;

    Handle<RectTransform> overlayRect = overlay->GetComponent<RectTransform>();
    const Vec2 screen = overlayRect->size;
    _screen = AddPanel(overlay, "HouseRewardedVideo", {0, 0, screen.x, screen.y}, kScreenBack);
    _screen->AddComponent<TapBlocker>();
    Handle<ScreenCover> cover = _screen->AddComponent<ScreenCover>();
    AddAdTag(_screen, {28, 40}, _testMode);
    AddLabel(_screen, "Title", {60, 300, screen.x - 120, 60}, CurrentCreative().title, FontSize::Title,
             true, Palette::Card);

    // The countdown: a gold ring with the seconds left inside.
    const Vec2 centre{screen.x / 2, screen.y / 2 - 40};
    constexpr float kRing = 260;
    AddPanel(_screen, "Ring", {centre.x - kRing / 2, centre.y - kRing / 2, kRing, kRing},
             Palette::Gold, kRing / 2);
    AddPanel(_screen, "RingInside",
             {centre.x - kRing / 2 + 14, centre.y - kRing / 2 + 14, kRing - 28, kRing - 28},
             kScreenBack, kRing / 2 - 14);
    Handle<Text> number = AddLabel(_screen, "Countdown", {centre.x - 100, centre.y - 70, 200, 140},
                                   "", 110, true, Palette::Gold);
    AddLabel(_screen, "Line", {60, centre.y + kRing / 2 + 40, screen.x - 120, 80},
             placementId == _defaultPlacement ? "Your game goes on in a moment"
                                              : "Watch to the end to collect your reward",
             FontSize::Body, false, Palette::Card);

    const float barWidth = screen.x - 120;
    AddPanel(_screen, "Track", {60, screen.y - 140, barWidth, 12}, kTrack, 6);
    Handle<SceneObject> bar =
        CreateUiObject("Progress", _screen, {60, screen.y - 140, 0, 12}, {0, 0});
    Handle<Image> barImage = bar->AddComponent<Image>();
    barImage->color = Palette::Gold;
    barImage->cornerRadius = 6;

    Handle<HouseVideoCountdown> countdown = _screen->AddComponent<HouseVideoCountdown>();
    countdown->network = weak_from_this();
    countdown->placementId = placementId;
    countdown->startedAt = Time::time();
    countdown->seconds = _videoSeconds;
    countdown->number = number;
    countdown->number->text = std::to_string(int(std::ceil(_videoSeconds)));
    countdown->bar = bar->GetComponent<RectTransform>();
    countdown->barWidth = barWidth;
    Handle<Button> close =
        AddCloseButton(_screen, "HouseVideoClose", {screen.x - 70, 70}, [countdown] {
            if (countdown) countdown->Skip();
        });
    close->TargetGraphic()->color = Color{255, 255, 255, 50};  // seen on the dark screen
    // The back key does what the x does: the video ends early, without its reward.
    cover->onBack = [countdown] {
        if (countdown) countdown->Skip();
    };

    NotifyStart(placementId);
}

void HouseRewardedVideoNetwork::EndVideo(const std::string& placementId, ShowResult result) {
    if (_screen) SceneObject::Destroy(_screen);
    _screen = {};
    NotifyFinish(placementId, result);
}

}  // namespace Platform
