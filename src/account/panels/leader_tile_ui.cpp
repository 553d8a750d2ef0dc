#include "account/panels/leader_tile_ui.h"

#include <string>

#include "content/image_task.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {
constexpr float kAvatar = 76;
constexpr float kBadge = 60;
// Gold, silver and bronze for the first three ranks.
constexpr Color kMedals[3] = {Palette::Gold, {0xC3, 0xC7, 0xCC, 255}, {0xCD, 0x8A, 0x4E, 255}};
}  // namespace

Handle<LeaderTileUI> LeaderTileUI::Create(Handle<SceneObject> parent, float width) {
    const float h = HEIGHT;
    Handle<SceneObject> row = CreateUiObject("LeaderTile", parent, {0, 0, width, h});
    Handle<Image> background = row->AddComponent<Image>();
    background->color = Style::CardEdge;
    background->cornerRadius = 20;

    Handle<SceneObject> badgeObject =
        CreateUiObject("NoBadge", row, {12, (h - kBadge) / 2, kBadge, kBadge});
    Handle<Image> badge = badgeObject->AddComponent<Image>();
    badge->color = Color{0, 0, 0, 0};
    badge->cornerRadius = kBadge / 2;
    Handle<Text> no = Style::AddLabel(badgeObject, "No", {0, 0, kBadge, kBadge}, "", FontSize::Body,
                                      true, Palette::Ink);
    no->wrap = false;

    Handle<SceneObject> avatarObject =
        CreateUiObject("Avatar", row, {12 + kBadge + 14, (h - kAvatar) / 2, kAvatar, kAvatar});
    Handle<Image> avatar = avatarObject->AddComponent<Image>();
    avatar->color = Style::SecondaryFill;
    avatar->cornerRadius = kAvatar / 2;
    avatar->preserveAspect = true;

    const float nameX = 12 + kBadge + 14 + kAvatar + 18;
    const float valueW = 150;
    Handle<Text> name = Style::AddLabel(row, "Name", {nameX, 0, width - nameX - valueW - 20, h}, "",
                                        FontSize::Body, true, Palette::Ink);
    name->alignment = TextAlign::Left;
    name->wrap = false;
    Handle<Text> value = Style::AddLabel(row, "Value", {width - valueW - 20, 0, valueW, h}, "",
                                         FontSize::Body, true, Style::MutedInk);
    value->alignment = TextAlign::Right;
    value->wrap = false;

    return row->AddComponent<LeaderTileUI>(avatar, name, value, no, background, badge);
}

void LeaderTileUI::SetMViewModel(ViewModel model) {
    if (_nameTxt) _nameTxt->text = model.Name;
    if (_valueTxt) _valueTxt->text = std::to_string(model.Value);
    if (_noTxt) _noTxt->text = std::to_string(model.No);
    if (_noBadge) {
        const bool medal = model.No >= 1 && model.No <= 3;
        _noBadge->color = medal ? kMedals[model.No - 1] : Color{0, 0, 0, 0};
    }
    _mViewModel = std::move(model);
    if (!_img) return;
    if (_imgTask && !_imgTask->IsDone()) _imgTask->Cancel();
    auto img = _img;
    _imgTask = ImageTask::Start(_mViewModel.ImageUrl, true, false, [img](ImageTask& task) {
        if (!img || !task.Sprite()) return;
        img->sprite = task.Sprite();
        img->color = Palette::White;
    });
}

void LeaderTileUI::OnDestroy() {
    if (_imgTask && !_imgTask->IsDone()) _imgTask->Cancel();
}
