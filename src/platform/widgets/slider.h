#pragma once
// A progress bar (the splash loader's, a turn timer): a rounded track with a fill from the
// left in proportion to the value. Values are kept within [minValue, maxValue].
#include "platform/engine/drawable.h"
#include "platform/render/palette.h"

namespace Engine {

class Slider : public Drawable {
public:
    float minValue = 0, maxValue = 1;
    Color backgroundColor{0, 0, 0, 60};
    Color fillColor = Palette::Gold;
    float cornerRadius = -1;  // < 0: half the height (a pill)

    float Value() const { return _value; }
    // Clamped into the range; a value that is not a number counts as minValue.
    void SetValue(float value);
    // 0..1 along the range (0 when the range is empty).
    float NormalizedValue() const;

    void Draw(Painter& painter) override;

private:
    float _value = 0;
};

}  // namespace Engine
