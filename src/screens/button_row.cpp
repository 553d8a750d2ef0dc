#include "screens/button_row.h"

#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/widgets/rect_transform.h"

namespace Shared::UI {

void ButtonRow::Rebuild() {
    auto own = sceneObject().GetComponent<Engine::RectTransform>();
    if (!own) return;
    std::vector<Engine::RectTransform*> shown;
    for (const auto& child : sceneObject().Children())
        if (child->ActiveSelf() && !child->IsDestroyed())
            if (auto rt = child->GetComponent<Engine::RectTransform>()) shown.push_back(rt.Get());
    if (shown.empty()) return;
    const float n = float(shown.size());
    const float width = (own->size.x - spacing * (n - 1)) / n;
    float x = 0;
    for (Engine::RectTransform* rt : shown) {
        rt->SetRectInParent({x, 0, width, own->size.y});
        // The caption fills its button.
        for (const auto& grandchild : rt->sceneObject().Children())
            if (auto label = grandchild->GetComponent<Engine::RectTransform>())
                label->SetRectInParent({0, 0, width, own->size.y});
        x += width + spacing;
    }
}

}  // namespace Shared::UI
