#include "platform/widgets/rect_transform.h"

#include "platform/engine/drawable.h"
#include "platform/engine/scene_object.h"

namespace Engine {
namespace {

// Where the parent's top-left sits in the parent's local space.
Vec2 ParentTopLeft(const SceneObject& object) {
    if (Handle<SceneObject> parent = object.Parent())
        if (Handle<RectTransform> rt = parent->GetComponent<RectTransform>())
            return rt->TopLeftOffset();
    return {};
}

}  // namespace

Rect RectTransform::ScreenRect() const {
    Vec3 p = transform().Position();
    Vec2 s = transform().Scale();
    float w = size.x * s.x, h = size.y * s.y;
    return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

Rect RectTransform::RectInParent() const {
    Vec2 origin = ParentTopLeft(sceneObject());
    Vec3 local = transform().localPosition;
    Vec2 scale = transform().localScale;
    float w = size.x * scale.x, h = size.y * scale.y;
    return {local.x - pivot.x * w - origin.x, local.y - pivot.y * h - origin.y, w, h};
}

void RectTransform::SetRectInParent(Rect rect) {
    Vec2 origin = ParentTopLeft(sceneObject());
    Vec2 scale = transform().localScale;
    size = {scale.x != 0 ? rect.w / scale.x : rect.w, scale.y != 0 ? rect.h / scale.y : rect.h};
    Vec3& local = transform().localPosition;
    local.x = origin.x + rect.x + pivot.x * rect.w;
    local.y = origin.y + rect.y + pivot.y * rect.h;
}

Handle<SceneObject> CreateUiObject(const std::string& name, Handle<SceneObject> parent, Rect rect,
                                   Vec2 pivot) {
    Handle<SceneObject> object = SceneObject::Create(name, parent);
    Handle<RectTransform> rt = object->AddComponent<RectTransform>();
    rt->pivot = pivot;
    rt->SetRectInParent(rect);
    return object;
}

Handle<SceneObject> CreateCanvas(const std::string& name, Vec2 screenSize) {
    Handle<SceneObject> object = SceneObject::Create(name);
    object->AddComponent<Canvas>();
    Handle<RectTransform> rt = object->AddComponent<RectTransform>();
    rt->pivot = {0, 0};
    rt->size = screenSize;
    return object;
}

}  // namespace Engine
