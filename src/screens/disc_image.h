#pragma once
// A UI disc with a rim and a soft shadow, filling its RectTransform: the pieces drawn on
// menu and splash pictures.
#include "game_data/board_palette.h"
#include "platform/engine/drawable.h"
#include "platform/render/palette.h"

namespace Shared::UI {

class DiscImage : public Engine::Drawable {
public:
    Engine::Color fill = Model::Palette::PieceDark;
    Engine::Color rim = Model::Palette::PieceDarkRim;
    float rimFraction = 0.12f;  // of the radius
    bool shadow = true;

    void Draw(Engine::Painter& painter) override;
};

}  // namespace Shared::UI
