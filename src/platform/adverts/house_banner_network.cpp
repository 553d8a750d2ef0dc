#include "platform/adverts/house_banner_network.h"

#include "platform/adverts/house_ad_overlay.h"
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

constexpr Color kBannerInk = Palette::Card;
constexpr Color kBannerBack{0x14, 0x33, 0x27, 255};  // a darker shade of the table green

Rect OverlayRect() {
    Handle<SceneObject> overlay = Overlay();
    if (!overlay) return {};
    Handle<RectTransform> rt = overlay->GetComponent<RectTransform>();
    return rt ? Rect{0, 0, rt->size.x, rt->size.y} : Rect{};
}

void AddPicture(Handle<SceneObject> parent, Rect area) {
    if (CurrentCreative().picture) CurrentCreative().picture(parent, area);
}

}  // namespace

// --- Banner ---------------------------------------------------------------------------------

HouseBannerView::HouseBannerView(std::string adUnitId, AdSize size, AdPosition position)
    : _adUnitId(std::move(adUnitId)), _size(size), _position(position) {}

void HouseBannerView::LoadAd(const AdRequest&) {
    if (_destroyed) return;
    if (_strip) return;  // already showing
    Handle<SceneObject> overlay = Overlay();
    if (!overlay) {
        LogWarning("House banner: no screen to show it on");
        return;
    }
    (void)_size;  // one size only: the full-width strip
    const Rect screen = OverlayRect();
    const float top = _position == AdPosition::Bottom ? screen.h - kHeight : 0;
    _strip = AddPanel(overlay, "HouseBanner", {0, top, screen.w, kHeight}, kBannerBack);
    _strip->AddComponent<TapBlocker>();  // taps on the strip never reach the board beneath
    AddPanel(_strip, "Rule", {0, 0, screen.w, 3}, Palette::Gold);
    AddPicture(_strip, {24, 14, 72, 72});
    AddAdTag(_strip, {120, 18}, false);
    Handle<Text> title = AddLabel(_strip, "Title", {192, 12, screen.w - 380, 44},
                                  CurrentCreative().title, FontSize::Body, true, kBannerInk);
    Handle<Text> line = AddLabel(_strip, "Line", {120, 52, screen.w - 300, 36},
                                 CurrentCreative().bannerLine, FontSize::Small, false, kBannerInk);
    Handle<SceneObject> action =
        AddPanel(_strip, "Action", {screen.w - 170, 22, 146, 56}, Palette::Accent, 28);
    AddLabel(action, "ActionText", {0, 0, 146, 56}, CurrentCreative().bannerAction, FontSize::Body,
             true, Palette::White);
    for (Handle<Text> text : {title, line}) {
        text->alignment = TextAlign::Left;
        text->wrap = false;
    }
}

void HouseBannerView::Destroy() {
    _destroyed = true;
    if (_strip) SceneObject::Destroy(_strip);
    _strip = {};
}

// --- Interstitial ---------------------------------------------------------------------------

void HouseInterstitialAd::LoadAd(const AdRequest&) {
    if (_destroyed || _loading || _loaded) return;
    _loading = true;
    // Answer later on the main thread, never inside the call, as a real network does.
    std::weak_ptr<HouseInterstitialAd> weak = weak_from_this();
    MainThread().Post([weak] {
        auto self = weak.lock();
        if (!self || self->_destroyed) return;
        self->_loading = false;
        self->_loaded = true;
        self->OnAdLoaded.Invoke();
    });
}

void HouseInterstitialAd::Show() {
    if (!IsLoaded() || _card) return;
    Handle<SceneObject> overlay = Overlay();
    if (!overlay || !TakeFullScreenSlot()) return;
    const Rect screen = OverlayRect();

    _card = AddPanel(overlay, "HouseInterstitial", screen, Palette::Dim);
    _card->AddComponent<TapBlocker>();  // nothing behind the advert reacts while it shows
    Handle<ScreenCover> cover = _card->AddComponent<ScreenCover>();
    const Rect cardRect{60, 200, screen.w - 120, 860};
    Handle<SceneObject> card =
        AddPanel(_card, "Card", cardRect, Palette::Card, Image::kCardRadius, true);
    AddAdTag(card, {28, 28}, false);
    AddLabel(card, "Title", {40, 90, cardRect.w - 80, 60}, CurrentCreative().title, FontSize::Title,
             true, Palette::Ink);
    AddPicture(card, {(cardRect.w - 320) / 2, 180, 320, 320});
    AddLabel(card, "Body", {50, 530, cardRect.w - 100, 130}, CurrentCreative().interstitialBody,
             FontSize::Body, false, Palette::Ink);
    // The buttons hold the advert: the game may drop (and destroy) it as soon as it opens,
    // and the card must still close.
    auto close = [self = shared_from_this()] { self->Close(); };
    Handle<SceneObject> play =
        AddPanel(card, "HouseInterstitialPlay", {80, cardRect.h - 150, cardRect.w - 160, 96},
                 Palette::Accent, 48);
    AddLabel(play, "PlayText", {0, 0, cardRect.w - 160, 96}, CurrentCreative().interstitialAction,
             FontSize::Body, true, Palette::White);
    play->AddComponent<Button>()->onClick.AddListener(close);
    AddCloseButton(card, "HouseInterstitialClose", {cardRect.w - 40, 40}, close);
    cover->onBack = close;  // the back key closes it as its x does

    // Shown once: a new load is needed for the next show.
    _loaded = false;
    OnAdOpening.Invoke();
}

void HouseInterstitialAd::Close() {
    if (!_card) return;
    SceneObject::Destroy(_card);
    _card = {};
    if (!_destroyed) OnAdClosed.Invoke();
}

void HouseInterstitialAd::Destroy() {
    _destroyed = true;
    _loaded = false;
    // The card (if showing) stays until the player closes it; only the notifications stop.
}

// --- Network --------------------------------------------------------------------------------

void HouseBannerAdNetwork::Initialize(std::function<void()> onInitialized) {
    _initialized = true;
    if (onInitialized) MainThread().Post(std::move(onInitialized));
}

std::shared_ptr<IBannerView> HouseBannerAdNetwork::CreateBannerView(const std::string& adUnitId,
                                                                    AdSize size,
                                                                    AdPosition position) {
    return std::make_shared<HouseBannerView>(adUnitId, size, position);
}

std::shared_ptr<IInterstitialAd> HouseBannerAdNetwork::CreateInterstitial(
    const std::string& adUnitId) {
    return std::make_shared<HouseInterstitialAd>(adUnitId);
}

}  // namespace Platform
