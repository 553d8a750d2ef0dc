#include "platform/engine/drawable.h"

#include "platform/engine/scene_object.h"

namespace Engine {
namespace {

Layer LayerOf(const Component& component) {
    auto owner = component.SceneObjectHandle().Weak().lock();
    for (auto object = owner; object; object = object->Parent().Weak().lock())
        if (object->GetComponent<Canvas>()) return Layer::UI;
    return Layer::World;
}

float DepthOf(const Component& component) {
    auto owner = component.SceneObjectHandle().Weak().lock();
    return owner ? owner->transform().Position().z : 0.0f;
}

}  // namespace

Layer Drawable::DrawLayer() const {
    return LayerOf(*this);
}
float Drawable::DrawDepth() const {
    return DepthOf(*this);
}
Layer Collider::HitLayer() const {
    return LayerOf(*this);
}
float Collider::HitDepth() const {
    return DepthOf(*this);
}

}  // namespace Engine
