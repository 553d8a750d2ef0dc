#include "platform/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/painter.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace Engine {

void Slider::SetValue(float value) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    _value = std::isnan(value) ? lo : std::clamp(value, lo, hi);
}

float Slider::NormalizedValue() const {
    if (maxValue == minValue) return 0;
    return std::clamp((_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::Draw(Painter& painter) {
    Handle<RectTransform> rt = sceneObject().GetComponent<RectTransform>();
    if (!rt) return;
    UiDrawScope scope(painter, sceneObject());
    if (!scope.Visible()) return;
    Rect r = rt->ScreenRect();
    float radius = cornerRadius < 0 ? r.h * 0.5f : cornerRadius * transform().Scale().y;
    painter.FillRoundedRect(r, radius, backgroundColor);
    float w = r.w * NormalizedValue();
    if (w <= 0) return;
    // A fill narrower than its rounding would bulge out of the track: clip it instead.
    painter.PushClip({r.x, r.y, w, r.h});
    painter.FillRoundedRect({r.x, r.y, std::max(w, std::min(r.w, 2 * radius)), r.h}, radius,
                            fillColor);
    painter.PopClip();
}

}  // namespace Engine
