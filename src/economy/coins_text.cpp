#include "economy/coins_text.h"

#include <cmath>
#include <string>

#include "account/auth_manager.h"
#include "tweens/animation_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

using namespace Engine;

Handle<CoinsText> CoinsText::Create(Handle<SceneObject> parent) {
    Vec2 size{200, 64};
    if (auto rect = parent->GetComponent<RectTransform>()) size = rect->size;
    Handle<SceneObject> object = CreateUiObject("CoinsText", parent, {0, 0, size.x, size.y});
    Handle<Text> text = object->AddComponent<Text>();
    text->fontSize = FontSize::Body;
    text->bold = true;
    text->color = Palette::Ink;
    text->alignment = TextAlign::Left;
    text->wrap = false;
    return object->AddComponent<CoinsText>(text);
}

void CoinsText::Awake() {
    if (!_text) _text = sceneObject().GetComponent<Text>();
}

void CoinsText::SetCurrentCoins(std::int32_t coins) {
    _currentCoins = coins;
    if (_text) _text->text = std::to_string(coins);
}

void CoinsText::ShowNoPlayer() {
    CancelAnimation();
    _showingPlayer = false;
    _currentCoins = 0;
    _currentTargetCoins = 0;
    if (_text) _text->text = std::string(NO_PLAYER_TEXT);  // not the literal: GCC 12 -Wrestrict
}

void CoinsText::OnEnable() {
    const auto& player = Auth::AuthManager::Player();
    if (!player) {
        ShowNoPlayer();
        return;
    }
    _showingPlayer = true;
    SetCurrentCoins(player->Coins());
    _currentTargetCoins = player->Coins();
}

void CoinsText::Update() {
    const auto& player = Auth::AuthManager::Player();
    if (!player) {
        if (_showingPlayer || (_text && _text->text != NO_PLAYER_TEXT)) ShowNoPlayer();
        return;
    }
    if (!_showingPlayer) {
        OnEnable();  // a player appeared: their coins at once, no count from zero
        return;
    }
    if (_currentTargetCoins != player->Coins()) CoinsUpdated(player->Coins());
}

void CoinsText::CoinsUpdated(std::int32_t coins) {
    CancelAnimation();
    const auto& player = Auth::AuthManager::Player();
    _currentTargetCoins = player ? player->Coins() : coins;
    const float speed = _animateTime > 0 ? 1.0f / _animateTime : 1e9f;
    auto self = SelfAs<CoinsText>();
    _animation = AnimationManager::BasicMoveTowards(
        [self, coins](float fraction) {
            if (!self) return;
            // In 64 bits: the gap between two 32-bit balances may not fit 32 bits.
            const double shown = self->_currentCoins;
            const double next = shown + fraction * (double(coins) - shown);
            self->SetCurrentCoins(fraction >= 1.0f ? coins : std::int32_t(std::trunc(next)));
        },
        [self] {
            if (self) self->_animation = {};
        },
        speed);
}

void CoinsText::CancelAnimation() {
    AnimationManager::CancelRoutine(_animation);
    _animation = {};
}

void CoinsText::OnDisable() {
    CancelAnimation();
}
