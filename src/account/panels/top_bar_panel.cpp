#include "account/panels/top_bar_panel.h"

#include "game_data/asset_location.h"
#include "content/image_task.h"
#include "economy/coins_text.h"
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
constexpr float kAvatar = 96;
constexpr float kCoinsWidth = 232;
}  // namespace

Handle<TopBar> TopBar::Create(Handle<SceneObject> parent) {
    Handle<SceneObject> bar = CreateUiObject("TopBar", parent, {0, 0, 720, HEIGHT});
    Handle<SceneObject> card = Style::AddCard(bar, "Background", {16, 16, 688, HEIGHT - 24});
    const float cardH = HEIGHT - 24;

    // The avatar: a placeholder disc until a picture arrives.
    Handle<SceneObject> avatarObject =
        CreateUiObject("Avatar", card, {12, (cardH - kAvatar) / 2, kAvatar, kAvatar});
    Handle<Image> avatar = avatarObject->AddComponent<Image>();
    avatar->color = Style::SecondaryFill;
    avatar->cornerRadius = kAvatar / 2;
    avatar->preserveAspect = true;

    Handle<Text> name = Style::AddLabel(
        card, "Name", {12 + kAvatar + 20, 0, 688 - kAvatar - kCoinsWidth - 64, cardH}, "",
        FontSize::Body, true, Palette::Ink);
    name->alignment = TextAlign::Left;
    name->wrap = false;

    // The coin pill on the right.
    Handle<SceneObject> pill =
        CreateUiObject("Coins", card, {688 - kCoinsWidth - 16, (cardH - 64) / 2, kCoinsWidth, 64});
    Handle<Image> pillFace = pill->AddComponent<Image>();
    pillFace->color = Style::SecondaryFill;
    pillFace->cornerRadius = 32;
    Handle<SceneObject> coinObject = CreateUiObject("CoinIcon", pill, {6, 6, 52, 52});
    Handle<Image> coin = coinObject->AddComponent<Image>();
    coin->sprite = Sprite::Load((Content::AssetsDirectory() / "art/coins/coin.png").string());
    if (!coin->sprite) {
        coin->color = Palette::Gold;
        coin->cornerRadius = 26;
    }
    Handle<SceneObject> countObject = CreateUiObject("Count", pill, {66, 0, kCoinsWidth - 82, 64});
    CoinsText::Create(countObject);

    return bar->AddComponent<TopBar>(name, avatar);
}

void TopBar::StopListening() {
    if (_player && _updatedToken) _player->Updated.Remove(_updatedToken);
    _updatedToken = 0;
}

void TopBar::SetPlayer(Model::PlayerPtr player) {
    StopListening();
    _player = std::move(player);
    if (_player) {
        // The player may outlive the bar: the listener checks the bar is still there.
        auto self = SelfAs<TopBar>();
        _updatedToken = _player->Updated.Add([self](Model::Player& changed) {
            if (self) self->UpdateUI(changed.shared_from_this());
        });
    }
    UpdateUI(_player);
}

void TopBar::UpdateUI(const Model::PlayerPtr& player) {
    if (_nameTxt) _nameTxt->text = player ? player->Name() : std::string();
    if (!player || player->AvatarUrl().empty()) return;
    if (_profileImgTask && !_profileImgTask->IsDone()) _profileImgTask->Cancel();
    auto image = _image;
    _profileImgTask = ImageTask::Start(player->AvatarUrl(), true, false, [image](ImageTask& task) {
        if (!image || !task.Sprite()) return;
        image->sprite = task.Sprite();
        image->color = Palette::White;  // the placeholder's fill would tint the picture
    });
}

void TopBar::OnDestroy() {
    if (_profileImgTask && !_profileImgTask->IsDone()) _profileImgTask->Cancel();
    StopListening();
}
