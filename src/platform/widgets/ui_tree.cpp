#include "platform/widgets/ui_tree.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/render/painter.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"

namespace Engine {
namespace {

template <class Visit>
void ForSelfAndParents(const SceneObject& object, Visit visit) {
    visit(object);
    for (Handle<SceneObject> p = object.Parent(); p; p = p->Parent()) visit(*p);
}

Rect Intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

float EffectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    ForSelfAndParents(object, [&](const SceneObject& o) {
        for (auto& group : o.GetComponents<OpacityGroup>())
            if (group->Enabled()) alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
    });
    return alpha;
}

bool GroupsInteractable(const SceneObject& object) {
    bool interactable = true;
    ForSelfAndParents(object, [&](const SceneObject& o) {
        for (auto& group : o.GetComponents<OpacityGroup>())
            if (group->Enabled() && !group->interactable) interactable = false;
    });
    return interactable;
}

bool GroupsBlockTaps(const SceneObject& object) {
    bool blocks = true;
    ForSelfAndParents(object, [&](const SceneObject& o) {
        for (auto& group : o.GetComponents<OpacityGroup>())
            if (group->Enabled() && !group->blocksTaps) blocks = false;
    });
    return blocks;
}

std::optional<Rect> EffectiveClip(const SceneObject& object) {
    std::optional<Rect> clip;
    for (Handle<SceneObject> p = object.Parent(); p; p = p->Parent()) {
        Handle<ScrollView> view = p->GetComponent<ScrollView>();
        if (!view || !view->Enabled()) continue;
        Rect viewport = view->Viewport();
        clip = clip ? Intersect(*clip, viewport) : viewport;
    }
    return clip;
}

bool IsTappableAt(const SceneObject& object, Rect rect, Vec2 screenPoint) {
    if (!rect.Contains(screenPoint)) return false;
    if (auto clip = EffectiveClip(object); clip && !clip->Contains(screenPoint)) return false;
    return GroupsBlockTaps(object);
}

UiDrawScope::UiDrawScope(Painter& painter, const SceneObject& object) : _painter(painter) {
    float alpha = EffectiveAlpha(object);
    _painter.PushOpacity(alpha);
    if (auto clip = EffectiveClip(object)) {
        _painter.PushClip(*clip);
        _clipped = true;
        if (clip->w <= 0 || clip->h <= 0) _visible = false;
    }
    if (_painter.Opacity() <= 0) _visible = false;
}

UiDrawScope::~UiDrawScope() {
    if (_clipped) _painter.PopClip();
    _painter.PopOpacity();
}

}  // namespace Engine
