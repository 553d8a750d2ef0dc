#include "platform/widgets/list_layout.h"

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/widgets/rect_transform.h"

namespace Engine {

void ListLayout::Rebuild() {
    Handle<RectTransform> own = sceneObject().GetComponent<RectTransform>();
    if (!own) return;
    bool vertical = axis == LayoutAxis::Vertical;

    std::vector<Handle<RectTransform>> items;
    for (const auto& child : sceneObject().Children()) {
        if (!child->ActiveSelf() || child->IsDestroyed()) continue;
        if (Handle<RectTransform> rt = child->GetComponent<RectTransform>()) items.push_back(rt);
    }

    // Resize first: the children are placed from the top-left, which moves with the size.
    if (fitContent) {
        float length = 2 * padding + spacing * float(items.empty() ? 0 : items.size() - 1);
        for (const auto& rt : items)
            length += vertical ? rt->RectInParent().h : rt->RectInParent().w;
        Vec3& local = transform().localPosition;
        Vec2 scale = transform().localScale;
        // Grow or shrink about the top-left corner, whatever the pivot.
        if (vertical) {
            local.y += (length - own->size.y) * own->pivot.y * scale.y;
            own->size.y = length;
        } else {
            local.x += (length - own->size.x) * own->pivot.x * scale.x;
            own->size.x = length;
        }
    }

    Vec2 inner{own->size.x - 2 * padding, own->size.y - 2 * padding};
    float cursor = padding;  // along the axis, from the element's top-left
    for (const auto& rt : items) {
        Rect r = rt->RectInParent();  // scaled size, as the child will occupy it
        float across = vertical ? inner.x - r.w : inner.y - r.h;
        float shift = childAlignment == LayoutAlign::Center ? across * 0.5f
                      : childAlignment == LayoutAlign::End  ? across
                                                            : 0;
        if (vertical)
            r = {padding + shift, cursor, r.w, r.h};
        else
            r = {cursor, padding + shift, r.w, r.h};
        rt->SetRectInParent(r);
        cursor += (vertical ? r.h : r.w) + spacing;
    }
}

}  // namespace Engine
