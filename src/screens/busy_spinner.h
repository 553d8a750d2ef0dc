#pragma once
// A ring of dots turning once a second, drawn in the centre of its RectTransform: the
// busy panel's indicator.
#include "platform/engine/drawable.h"
#include "platform/render/palette.h"

namespace Shared::UI {

class BusySpinner : public Engine::Drawable {
public:
    Engine::Color color = Engine::Palette::Card;
    int dots = 10;

    void Draw(Engine::Painter& painter) override;
};

}  // namespace Shared::UI
