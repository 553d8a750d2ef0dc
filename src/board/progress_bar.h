#pragma once
// A segmented turn-time display made of bar pictures.
#include <array>
#include <cstdint>
#include <vector>

#include "match/i_progress_bar.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/render/sprite.h"

namespace Engine {
class SceneObject;
}

namespace Game {

// A row of bar segments lit in proportion to Value, each drawn with the picture of the
// display's side. A theme may carry one per player (Game::Theme's progress bar slots); the
// match screen uses the avatar tiles instead. Value is taken as a fraction: segment i is
// lit exactly when i < round(Value * segments).
class ProgressBar : public Engine::Component, public IProgressBar {
public:
    ProgressBar() = default;
    // The segments (each with a SpriteRenderer) and the pictures [0] Black, [1] White.
    ProgressBar(std::vector<Engine::Handle<Engine::SceneObject>> bars,
                std::array<Engine::SpritePtr, 2> barBlackAndWhiteSprites)
        : _bars(std::move(bars)), _barBlackAndWhiteSprites(std::move(barBlackAndWhiteSprites)) {}

    // Stores the flag and zeroes Value.
    bool Active() const override { return _active; }
    void SetActive(bool active) override;
    float Value() const override { return _value; }
    void SetValue(float value) override;
    void SetKill(std::int32_t kills) override { _kill = kills; }
    std::int32_t Kill() const { return _kill; }
    ::UnitType UnitType() const override { return _unitType; }
    // Gives every segment the picture of the side.
    void SetUnitType(::UnitType type) override;

    const std::vector<Engine::Handle<Engine::SceneObject>>& Bars() const { return _bars; }

private:
    std::vector<Engine::Handle<Engine::SceneObject>> _bars;
    std::array<Engine::SpritePtr, 2> _barBlackAndWhiteSprites;
    float _value = 0;
    std::int32_t _kill = 0;
    bool _active = false;
    ::UnitType _unitType = ::UnitType::Black;
};

}  // namespace Game
