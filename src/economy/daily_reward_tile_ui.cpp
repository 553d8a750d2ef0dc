#include "economy/daily_reward_tile_ui.h"

#include <string>

#include "game_data/asset_location.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

// A padlock drawn from two shapes: the shackle as a ring's top, the body as a rounded box.
class LockGlyph : public Drawable {
public:
    void Draw(Painter& painter) override {
        auto rt = sceneObject().GetComponent<RectTransform>();
        if (!rt) return;
        const Rect r = rt->ScreenRect();
        const Color ink = Style::MutedInk;
        const float w = r.w, h = r.h;
        painter.DrawCircle({r.x + w / 2, r.y + h * 0.38f}, w * 0.26f, ink, w * 0.1f);
        painter.FillRoundedRect({r.x + w * 0.14f, r.y + h * 0.42f, w * 0.72f, h * 0.52f}, w * 0.1f,
                                ink);
        painter.FillCircle({r.x + w / 2, r.y + h * 0.64f}, w * 0.07f, Style::SecondaryFill);
    }
};

// A tick on a green disc.
class TickGlyph : public Drawable {
public:
    void Draw(Painter& painter) override {
        auto rt = sceneObject().GetComponent<RectTransform>();
        if (!rt) return;
        const Rect r = rt->ScreenRect();
        painter.FillCircle({r.x + r.w / 2, r.y + r.h / 2}, r.w / 2, Color{0x3C, 0x9A, 0x5B, 255});
        const float t = r.w * 0.12f;
        painter.DrawLine({r.x + r.w * 0.28f, r.y + r.h * 0.52f},
                         {r.x + r.w * 0.44f, r.y + r.h * 0.68f}, Palette::White, t);
        painter.DrawLine({r.x + r.w * 0.44f, r.y + r.h * 0.68f},
                         {r.x + r.w * 0.74f, r.y + r.h * 0.34f}, Palette::White, t);
    }
};

}  // namespace

Handle<DailyRewardTileUI> DailyRewardTileUI::Create(Handle<SceneObject> parent, Vec2 size) {
    Handle<SceneObject> tile = CreateUiObject("DailyRewardTile", parent, {0, 0, size.x, size.y});
    Handle<OpacityGroup> group = tile->AddComponent<OpacityGroup>();

    // The highlight of the day that is due: a gold frame behind the face.
    Handle<SceneObject> selected =
        CreateUiObject("Selected", tile, {-6, -6, size.x + 12, size.y + 12});
    Handle<Image> glow = selected->AddComponent<Image>();
    glow->color = Palette::Gold;
    glow->cornerRadius = Image::kCardRadius + 6;

    Handle<SceneObject> faceObject = CreateUiObject("Face", tile, {0, 0, size.x, size.y});
    Handle<Image> face = faceObject->AddComponent<Image>();
    face->color = Style::SecondaryFill;
    face->cornerRadius = Image::kCardRadius;
    Handle<Button> button = faceObject->AddComponent<Button>();

    Handle<Text> day = Style::AddLabel(faceObject, "Day", {0, 10, size.x, 36}, "", FontSize::Small,
                                       true, Style::MutedInk);
    day->wrap = false;
    const float coinSize = std::min(size.x, size.y) * 0.38f;
    Handle<SceneObject> coinObject =
        CreateUiObject("Coin", faceObject,
                       {(size.x - coinSize) / 2, size.y * 0.5f - coinSize / 2, coinSize, coinSize});
    Handle<Image> coin = coinObject->AddComponent<Image>();
    coin->sprite = Sprite::Load((Content::AssetsDirectory() / "art/coins/coin.png").string());
    coin->preserveAspect = true;
    if (!coin->sprite) {
        coin->color = Palette::Gold;
        coin->cornerRadius = coinSize / 2;
    }
    Handle<Text> price = Style::AddLabel(faceObject, "Price", {0, size.y - 48, size.x, 38}, "",
                                         FontSize::Body, true, Palette::Ink);
    price->wrap = false;

    Handle<SceneObject> lock = CreateUiObject("Lock", faceObject, {size.x - 40, 8, 32, 36});
    lock->AddComponent<LockGlyph>();
    Handle<SceneObject> tick = CreateUiObject("Collected", faceObject, {size.x - 42, 8, 34, 34});
    tick->AddComponent<TickGlyph>();
    tick->SetActive(false);

    Handle<DailyRewardTileUI> ui =
        tile->AddComponent<DailyRewardTileUI>(price, day, selected, group, lock, tick);
    button->onClick.AddListener([ui] {
        if (ui) ui->OnClick();
    });
    ui->SetSelected(false);
    ui->SetLocked(false);
    return ui;
}

void DailyRewardTileUI::SetDailyRewardPrice(const ::DailyRewardPrice& price) {
    _dailyRewardPrice = price;
    if (_priceTxt) _priceTxt->text = std::to_string(price.coins);
}

void DailyRewardTileUI::SetDay(std::int32_t day) {
    _day = day;
    if (_dayTxt) _dayTxt->text = "DAY " + std::to_string(day);
}

void DailyRewardTileUI::SetLocked(bool locked) {
    _locked = locked;
    if (_lockEffect) _lockEffect->SetActive(locked);
    UpdateCollectedMark();
}

void DailyRewardTileUI::SetSelected(bool selected) {
    _selected = selected;
    if (_selectedEffect) _selectedEffect->SetActive(selected);
}

void DailyRewardTileUI::SetCollected(bool collected) {
    _collected = collected;
    if (_canvasGroup) _canvasGroup->alpha = collected ? COLLECTED_ALPHA : 1.0f;
    UpdateCollectedMark();
}

void DailyRewardTileUI::UpdateCollectedMark() {
    // The tick sits where the lock does; a tile both locked and collected (the rest day
    // after the last day) keeps the lock.
    if (_collectedMark) _collectedMark->SetActive(_collected && !_locked);
}

float DailyRewardTileUI::Opacity() const {
    return _canvasGroup ? _canvasGroup->alpha : 1.0f;
}
