#include "board/result_pictures.h"

#include "board/game_over_panel_base.h"
#include "game_data/asset_location.h"
#include "game_data/board_palette.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/render/sprite.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/disc_image.h"
#include "screens/ui_style.h"

namespace Game {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

Handle<Shared::UI::DiscImage> AddDisc(Handle<SceneObject> parent, const std::string& name,
                                      Rect rect, Color fill, Color rim, bool shadow) {
    Handle<SceneObject> object = CreateUiObject(name, parent, rect);
    Handle<Shared::UI::DiscImage> disc = object->AddComponent<Shared::UI::DiscImage>();
    disc->fill = fill;
    disc->rim = rim;
    disc->shadow = shadow;
    return disc;
}

}  // namespace

Handle<SceneObject> BuildResultGroup(Handle<SceneObject> card, const std::string& name, bool win,
                                     float width) {
    const ResultWords words = ResultWordsFor(win);
    Handle<SceneObject> group = CreateUiObject(name, card, {0, 0, width, RESULT_GROUP_HEIGHT});
    Style::AddLabel(group, "Title", {40, 36, width - 80, 60}, words.Title, FontSize::Title, true,
                    win ? Palette::Ink : Palette::Accent);
    if (win) {
        // The winner's piece: crowned.
        AddDisc(group, "Piece", {width / 2 - 60, 116, 120, 120}, Model::Palette::PieceLight,
                Model::Palette::PieceLightRim, true);
        if (SpritePtr crown = Sprite::Load((Content::AssetsDirectory() / "art/crown.png").string())) {
            Handle<SceneObject> crownObject =
                CreateUiObject("Crown", group, {width / 2 - 40, 136, 80, 80});
            Handle<Image> image = crownObject->AddComponent<Image>();
            image->sprite = crown;
            image->preserveAspect = true;
        }
    } else {
        AddDisc(group, "Piece", {width / 2 - 60, 116, 120, 120}, Model::Palette::PieceDark,
                Model::Palette::PieceDarkRim, true);
    }
    Style::AddLabel(group, "Caption", {40, 256, width - 80, 32}, words.CoinsCaption,
                    FontSize::Small, false, Style::MutedInk);
    return group;
}

CoinRow BuildCoinRow(Handle<SceneObject> card, float y, float width) {
    CoinRow row;
    row.coin = AddDisc(card, "Coin", {width / 2 - 90, y, 44, 44}, Palette::Gold,
                       Color::Hex(0xB98A22), false)
                   ->SceneObjectHandle();
    row.amount = Style::AddLabel(card, "CoinText", {width / 2 - 34, y - 8, 200, 60}, "0",
                                 FontSize::Title, true, Palette::Ink);
    row.amount->alignment = TextAlign::Left;
    row.amount->wrap = false;
    return row;
}

}  // namespace Game
