#include "board/progress_bar.h"

#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/sprite_renderer.h"

namespace Game {

void ProgressBar::SetActive(bool active) {
    _active = active;
    SetValue(0);
}

void ProgressBar::SetValue(float value) {
    _value = value;
    const long lit = std::lround(value * float(_bars.size()));
    for (std::size_t i = 0; i < _bars.size(); ++i)
        if (_bars[i]) _bars[i]->SetActive(long(i) < lit);
}

void ProgressBar::SetUnitType(::UnitType type) {
    _unitType = type;
    const Engine::SpritePtr& picture = _barBlackAndWhiteSprites[type == ::UnitType::White ? 1 : 0];
    for (const auto& bar : _bars)
        if (bar)
            if (auto renderer = bar->GetComponent<Engine::SpriteRenderer>())
                renderer->sprite = picture;
}

}  // namespace Game
