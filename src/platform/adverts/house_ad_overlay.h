#pragma once
// What our house adverts are drawn on: one persistent canvas above every scene's interface
// (nearer the viewer than any scene UI, so its cards draw on top and catch taps first), made
// on first use and made again after a runtime has gone. Plus the few builders the house
// adverts share, in the game's look (cream cards, dark ink, an accent button).
#include <functional>
#include <string>
#include "platform/widgets/ui_builders.h"

#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"

namespace Engine {
class Button;
class Text;
}  // namespace Engine

namespace Platform::HouseAds {

inline constexpr const char* kOverlayName = "HouseAdsOverlay";
inline constexpr float kOverlayDepth = -100;  // in front of scene UI, which sits at depth 0

// The overlay canvas; empty when no runtime exists (nothing can be shown then).
Engine::Handle<Engine::SceneObject> Overlay();

// A plain or rounded rectangle filling `rect` (in the parent's space).
Engine::Handle<Engine::SceneObject> AddPanel(Engine::Handle<Engine::SceneObject> parent,
                                             const std::string& name, Engine::Rect rect,
                                             Engine::Color color, float cornerRadius = 0,
                                             bool shadow = false);
using Engine::AddLabel;
// A round "x" button of the minimum touch size, centred on `centre`.
Engine::Handle<Engine::Button> AddCloseButton(Engine::Handle<Engine::SceneObject> parent,
                                              const std::string& name, Engine::Vec2 centre,
                                              std::function<void()> onClick);
// What the house adverts say and show. The game fills it in once (SetCreative) before an
// advert shows; until then they carry plain text and no picture.
struct Creative {
    std::string title = "House advert";
    std::string bannerLine;  // under the title on the banner strip
    std::string bannerAction = "Open";
    std::string interstitialBody;  // under the picture on the full-screen card
    std::string interstitialAction = "Open";
    // Draws the advert's picture into `area` of `parent`; may be empty.
    std::function<void(Engine::Handle<Engine::SceneObject> parent, Engine::Rect area)> picture;
};
void SetCreative(Creative creative);
const Creative& CurrentCreative();

// A small "Ad" tag, as every advert carries.
void AddAdTag(Engine::Handle<Engine::SceneObject> parent, Engine::Vec2 topLeft, bool testMode);

// The frequency cap of our house network's full-screen adverts (the interstitial and the
// video of the default placement; the rewarded video is always shown on request), as real
// networks let publishers set it: none in the first quietStartSeconds after the app started
// (engine time), at most one every minIntervalSeconds, none while a match is played. A
// capped request is declined quietly: the advert stays loaded for a later request.
struct FrequencyCap {
    double quietStartSeconds = 60;
    double minIntervalSeconds = 90;
};
void SetFrequencyCap(FrequencyCap cap);  // {0, 0}: only the match rule is left
const FrequencyCap& CurrentFrequencyCap();
// Set by the match while its turns run.
void SetMatchInPlay(bool inPlay);
bool MatchInPlay();
// Whether a full-screen advert may show now; when it may, the show is counted.
bool TakeFullScreenSlot();

}  // namespace Platform::HouseAds
