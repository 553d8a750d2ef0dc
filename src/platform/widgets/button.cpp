#include "platform/widgets/button.h"

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_tree.h"

namespace Engine {
namespace {

constexpr double kPressedSeconds = 0.12;
constexpr Color kPressedTint{215, 215, 215, 255};
constexpr Color kDisabledTint{200, 200, 200, 140};

bool HitsOwnRect(const Component& c, Vec2 point) {
    Handle<RectTransform> rt = c.sceneObject().GetComponent<RectTransform>();
    return rt && IsTappableAt(c.sceneObject(), rt->ScreenRect(), point);
}

}  // namespace

Handle<Image> Button::TargetGraphic() const {
    return sceneObject().GetComponent<Image>();
}

Handle<Text> Button::Label() const {
    return sceneObject().GetComponentInChildren<Text>(true);
}

bool Button::HitTest(Vec2 screenPoint) const {
    return HitsOwnRect(*this, screenPoint);
}

bool Button::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && GroupsInteractable(sceneObject());
}

void Button::OnTap(Vec2) {
    Click();
}

bool Button::Click() {
    if (!IsInteractable()) return false;
    if (Runtime::Exists()) _pressedUntil = Time::time() + kPressedSeconds;
    onClick.Invoke();
    return true;
}

void Button::LateUpdate() {
    Handle<Image> image = TargetGraphic();
    if (!image) return;
    bool pressed = Runtime::Exists() && Time::time() < _pressedUntil;
    image->stateTint = !IsInteractable() ? kDisabledTint : pressed ? kPressedTint : Palette::White;
}

bool TapBlocker::HitTest(Vec2 screenPoint) const {
    return HitsOwnRect(*this, screenPoint);
}

}  // namespace Engine
