#include "board/avatar_ui.h"

#include <algorithm>
#include <string>

#include "game_data/board_palette.h"
#include "content/image_task.h"
#include "platform/engine/scene_object.h"
#include "platform/render/palette.h"
#include "platform/widgets/image.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "screens/disc_image.h"

namespace Game {

namespace {

void SetShown(const Engine::Handle<Engine::Image>& part, bool shown) {
    if (part) part->sceneObject().SetActive(shown);
}

}  // namespace

bool AvatarUI::Active() const {
    return _progressImg && _progressImg->sceneObject().ActiveInHierarchy();
}

void AvatarUI::SetActive(bool active) {
    SetShown(_timerActive, active);
    SetShown(_timerDeactive, !active);
    // A new turn shows the full turn at once: a zero would flash (count "0", empty bar) for
    // the frame before the player first writes the time left.
    if (active) SetValue(_turnTime);
}

float AvatarUI::Value() const {
    return _progressImg ? _progressImg->Value() : 0;
}

void AvatarUI::SetValue(float secondsLeft) {
    // Truncation toward zero, as the count reads: 29.9 shows "29", 0.4 shows "0".
    if (_count) _count->text = std::to_string(static_cast<long long>(secondsLeft));
    if (_progressImg) {
        _progressImg->SetValue(std::clamp(secondsLeft / _turnTime, 0.0f, 1.0f));
        _progressImg->fillColor =
            secondsLeft < HURRY_SECONDS ? Engine::Palette::Accent : Engine::Palette::Gold;
    }
}

void AvatarUI::SetKill(std::int32_t kills) {
    if (_kills) _kills->text = std::to_string(kills);
}

void AvatarUI::SetUnitType(::UnitType type) {
    _unitType = type;
    if (!_killsIcon) return;
    // A player captures the pieces of the other colour.
    const bool capturesWhite = type == ::UnitType::Black;
    _killsIcon->fill = capturesWhite ? Model::Palette::PieceLight : Model::Palette::PieceDark;
    _killsIcon->rim =
        capturesWhite ? Model::Palette::PieceLightRim : Model::Palette::PieceDarkRim;
}

void AvatarUI::SetKillsIcon(Engine::Handle<Shared::UI::DiscImage> icon) {
    _killsIcon = std::move(icon);
    SetUnitType(_unitType);
}

void AvatarUI::SetDimLayer(Engine::Handle<Engine::Image> layer) {
    _dimLayer = std::move(layer);
    SetShown(_dimLayer, false);
}

void AvatarUI::SetDimmed(bool dimmed) {
    SetShown(_dimLayer, dimmed);
}

bool AvatarUI::Dimmed() const {
    return _dimLayer && _dimLayer->sceneObject().ActiveSelf();
}

void AvatarUI::SetMViewModel(ViewModel model) {
    if (_nameTxt) _nameTxt->text = model.Name;
    const std::uint64_t serial = ++_modelSerial;
    _mViewModel = model;
    if (!_img) return;
    Engine::Handle<AvatarUI> self = SelfAs<AvatarUI>();
    ImageTask::Start(model.ImageUrl, true, false, [self, serial](ImageTask& task) {
        AvatarUI* tile = self.Get();
        if (!tile || tile->_modelSerial != serial || !task.Sprite()) return;
        if (tile->_img) tile->_img->sprite = task.Sprite();
    });
}

}  // namespace Game
