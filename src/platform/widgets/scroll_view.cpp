#include "platform/widgets/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/widgets/list_layout.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace Engine {

Rect ScrollView::Viewport() const {
    Handle<RectTransform> rt = sceneObject().GetComponent<RectTransform>();
    return rt ? rt->ScreenRect() : Rect{};
}

float ScrollView::ScrollRange() const {
    if (!content) return 0;
    Handle<RectTransform> rt = content->GetComponent<RectTransform>();
    if (!rt) return 0;
    return std::max(0.0f, rt->ScreenRect().h - Viewport().h);
}

void ScrollView::SetVerticalNormalizedPosition(float position) {
    _position = std::isnan(position) ? 1.0f : std::clamp(position, 0.0f, 1.0f);
    Apply();
}

void ScrollView::ScrollBy(float pixels) {
    Apply();  // the range depends on the content's current size
    float range = ScrollRange();
    if (range <= 0) return;
    SetVerticalNormalizedPosition(_position - pixels / range);
}

void ScrollView::Apply() {
    if (!content) return;
    if (Handle<ListLayout> layout = content->GetComponent<ListLayout>()) layout->Rebuild();
    Handle<RectTransform> rt = content->GetComponent<RectTransform>();
    if (!rt) return;
    Rect viewport = Viewport();
    Rect rect = rt->ScreenRect();
    float offset = (1.0f - _position) * ScrollRange();
    // Put the content's top at the viewport's top, moved up by the scrolled distance.
    float top = viewport.y - offset;
    Vec3 world = content->transform().Position();
    world.y += top - rect.y;
    content->transform().SetPosition(world);
}

bool ScrollView::HitTest(Vec2 screenPoint) const {
    return IsTappableAt(sceneObject(), Viewport(), screenPoint);
}

}  // namespace Engine
