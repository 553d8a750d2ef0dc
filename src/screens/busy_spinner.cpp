#include "screens/busy_spinner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/painter.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace Shared::UI {

void BusySpinner::Draw(Engine::Painter& painter) {
    auto rt = sceneObject().GetComponent<Engine::RectTransform>();
    if (!rt || dots <= 0) return;
    Engine::UiDrawScope scope(painter, sceneObject());
    if (!scope.Visible()) return;
    const Engine::Rect r = rt->ScreenRect();
    const Engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    const float ring = std::min(r.w, r.h) / 2;
    const float dot = ring * 0.16f;
    // The head of the ring moves once a second; the dots behind it fade out.
    const double turn = std::fmod(Engine::Time::time(), 1.0);
    const int head = static_cast<int>(turn * dots);
    for (int i = 0; i < dots; ++i) {
        const double angle = 2 * std::numbers::pi * i / dots - std::numbers::pi / 2;
        const Engine::Vec2 at{centre.x + float(std::cos(angle)) * (ring - dot),
                              centre.y + float(std::sin(angle)) * (ring - dot)};
        const int behind = (head - i + dots) % dots;
        Engine::Color c = color;
        c.a = static_cast<std::uint8_t>(c.a * (1.0f - 0.8f * behind / dots));
        painter.FillCircle(at, dot, c);
    }
}

}  // namespace Shared::UI
