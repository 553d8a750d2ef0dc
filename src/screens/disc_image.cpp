#include "screens/disc_image.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/render/painter.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace Shared::UI {

void DiscImage::Draw(Engine::Painter& painter) {
    auto rt = sceneObject().GetComponent<Engine::RectTransform>();
    if (!rt) return;
    Engine::UiDrawScope scope(painter, sceneObject());
    if (!scope.Visible()) return;
    const Engine::Rect r = rt->ScreenRect();
    const float radius = std::min(r.w, r.h) / 2;
    const Engine::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
    if (shadow)
        painter.FillSoftShadow(
            {centre.x - radius, centre.y - radius + radius * 0.12f, 2 * radius, 2 * radius}, radius,
            radius * 0.25f);
    painter.FillDisc(centre, radius, fill, rim, radius * rimFraction);
}

}  // namespace Shared::UI
