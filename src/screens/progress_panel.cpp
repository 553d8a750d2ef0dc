#include "screens/progress_panel.h"

#include <algorithm>
#include <cmath>

#include "platform/widgets/image.h"

namespace Shared::UI {

void ProgressPanel::SetBackgroundAlpha(float value) {
    const float alpha = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (_backgroundImg)
        _backgroundImg->color.a = static_cast<std::uint8_t>(std::lround(alpha * 255));
    _backgroundAlpha = alpha;
}

void ProgressPanel::Awake() {
    SetBackgroundAlpha(_backgroundAlpha);
}

}  // namespace Shared::UI
