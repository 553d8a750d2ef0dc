#include "economy/coins_item_tile_ui.h"

#include <algorithm>

#include "economy/coin_shop.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/render/sprite.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {
// Coin amounts as the store shows them: "12,000".
std::string Grouped(std::int32_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t left = digits.size() - i;  // digits from here to the end
        if (i > 0 && left % 3 == 0 && digits[i - 1] != '-') grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}
}  // namespace

Handle<CoinsItemTileUI> CoinsItemTileUI::Create(Handle<SceneObject> parent, float width) {
    const float h = HEIGHT;
    Handle<SceneObject> tile = CreateUiObject("CoinsItemTile", parent, {0, 0, width, h});
    Handle<Image> face = tile->AddComponent<Image>();
    face->color = Style::SecondaryFill;
    face->cornerRadius = Image::kCardRadius;
    Handle<Button> button = tile->AddComponent<Button>();

    Handle<SceneObject> iconObject = CreateUiObject("Icon", tile, {16, 6, h - 12, h - 12});
    Handle<Image> icon = iconObject->AddComponent<Image>();
    icon->preserveAspect = true;

    const float textX = h + 8;
    const float buyW = 132;
    Handle<Text> name = Style::AddLabel(tile, "Name", {textX, 8, width - textX - buyW - 32, 60}, "",
                                        FontSize::Body, true, Palette::Ink);
    name->alignment = TextAlign::Left;
    name->verticalAlignment = VerticalAlign::Bottom;
    Handle<Text> value = Style::AddLabel(tile, "Coins", {textX, 70, width - textX - buyW - 32, 32},
                                         "", FontSize::Small, true, Color{0xB0, 0x7D, 0x12, 255});
    value->alignment = TextAlign::Left;
    value->verticalAlignment = VerticalAlign::Top;

    // The "Get" pill is drawn only; the whole tile is the button.
    Handle<SceneObject> pill = CreateUiObject(
        "Get", tile,
        {width - buyW - 20, (h - Style::BUTTON_HEIGHT) / 2, buyW, Style::BUTTON_HEIGHT});
    Handle<Image> pillFace = pill->AddComponent<Image>();
    pillFace->color = Palette::Accent;
    pillFace->cornerRadius = Style::BUTTON_HEIGHT / 2;
    Handle<Text> pillText = Style::AddLabel(pill, "Label", {0, 0, buyW, Style::BUTTON_HEIGHT},
                                            "Get", FontSize::Body, true, Palette::White);
    pillText->wrap = false;

    return tile->AddComponent<CoinsItemTileUI>(icon, name, value, button);
}

std::string CoinsItemTileUI::DisplayName(const std::string& name) {
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '#', '\n');
    return shown;
}

void CoinsItemTileUI::Awake() {
    auto self = SelfAs<CoinsItemTileUI>();
    if (_button)
        _button->onClick.AddListener([self] {
            if (self) self->Clicked.Invoke(*self, EmptyEventArgs{});
        });
}

void CoinsItemTileUI::SetMViewModel(ViewModel model) {
    _mViewModel = std::move(model);
    const auto& item = _mViewModel.CoinItem;
    if (!item) return;
    if (_img) {
        _img->sprite = item->Icon().empty() ? nullptr : Sprite::Load(item->Icon());
        _img->color = _img->sprite ? Palette::White : Palette::Gold;
        _img->cornerRadius = _img->sprite ? 0 : 40;  // a gold disc when the icon is missing
    }
    if (_nameTxt) _nameTxt->text = DisplayName(item->Name());
    if (_valueTxt) {
        std::string coins(1, '+');
        coins += Grouped(CoinShop::PackCoins(*item));
        coins += " coins";
        _valueTxt->text = std::move(coins);
    }
}
