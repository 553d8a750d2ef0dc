#include "platform/adverts/house_ad_overlay.h"

#include "platform/engine/drawable.h"
#include "platform/engine/runtime.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_builders.h"

namespace Platform::HouseAds {

using namespace Engine;

namespace {
// The handle reads empty once its runtime has destroyed the object, so a new runtime (a new
// test, say) gets a fresh overlay.
Handle<SceneObject> overlay;

FrequencyCap cap;
bool matchInPlay = false;
unsigned long long matchRuntime = 0;  // the runtime the match plays in
// Engine time of the last full-screen advert (< 0: none yet) and the runtime whose clock it
// was read on: each runtime (each test, say) starts with no advert shown.
double lastShownAt = -1;
unsigned long long lastShownRuntime = 0;

unsigned long long CurrentRuntime() {
    return Runtime::Exists() ? Runtime::Current().Serial() : 0;
}
}  // namespace

Creative& CreativeSlot() {
    static Creative creative;
    return creative;
}

void SetCreative(Creative creative) {
    CreativeSlot() = std::move(creative);
}

const Creative& CurrentCreative() {
    return CreativeSlot();
}

void SetFrequencyCap(FrequencyCap value) {
    cap = value;
}

const FrequencyCap& CurrentFrequencyCap() {
    return cap;
}

void SetMatchInPlay(bool inPlay) {
    matchInPlay = inPlay;
    matchRuntime = CurrentRuntime();
}

bool MatchInPlay() {
    // A match of an earlier runtime has ended with it.
    return matchInPlay && matchRuntime == CurrentRuntime();
}

bool TakeFullScreenSlot() {
    const double now = Time::time();
    const unsigned long long runtime = CurrentRuntime();
    if (runtime != lastShownRuntime) lastShownAt = -1;
    std::string reason;
    if (MatchInPlay())
        reason = "a match is being played";
    else if (now + 1e-6 < cap.quietStartSeconds)
        reason =
            "the app started less than " + std::to_string(int(cap.quietStartSeconds)) + " s ago";
    else if (lastShownAt >= 0 && now - lastShownAt + 1e-6 < cap.minIntervalSeconds)
        reason =
            "the last one was less than " + std::to_string(int(cap.minIntervalSeconds)) + " s ago";
    if (!reason.empty()) {
        Platform::Log("House ads: a full-screen advert was declined (" + reason + ")");
        return false;
    }
    lastShownAt = now;
    lastShownRuntime = runtime;
    return true;
}

Handle<SceneObject> Overlay() {
    if (!Runtime::Exists()) return {};
    if (overlay && !overlay->IsDestroyed()) return overlay;
    const RuntimeOptions& options = Runtime::Current().Options();
    overlay = CreateCanvas(kOverlayName, {float(options.width), float(options.height)});
    overlay->transform().localPosition.z = kOverlayDepth;
    overlay->DontDestroyOnLoad();
    return overlay;
}

Handle<SceneObject> AddPanel(Handle<SceneObject> parent, const std::string& name, Rect rect,
                             Color color, float cornerRadius, bool shadow) {
    Handle<SceneObject> object = CreateUiObject(name, parent, rect);
    Handle<Image> image = object->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = cornerRadius;
    image->shadow = shadow;
    return object;
}

Handle<Button> AddCloseButton(Handle<SceneObject> parent, const std::string& name, Vec2 centre,
                              std::function<void()> onClick) {
    constexpr float kSize = 88;  // the minimum touch target
    Handle<SceneObject> object =
        AddPanel(parent, name, {centre.x - kSize / 2, centre.y - kSize / 2, kSize, kSize},
                 Color{0, 0, 0, 150}, kSize / 2);
    AddLabel(object, "x", {0, 0, kSize, kSize}, "\xC3\x97", FontSize::Title, true, Palette::White);
    Handle<Button> button = object->AddComponent<Button>();
    button->onClick.AddListener(std::move(onClick));
    return button;
}

void AddAdTag(Handle<SceneObject> parent, Vec2 topLeft, bool testMode) {
    const float width = testMode ? 150 : 60;
    Handle<SceneObject> tag =
        AddPanel(parent, "AdTag", {topLeft.x, topLeft.y, width, 34}, Palette::Gold, 8);
    AddLabel(tag, "AdTagText", {0, 0, width, 34}, testMode ? "Test ad" : "Ad", FontSize::Small,
             true, Palette::Ink);
}

}  // namespace Platform::HouseAds
