#include "platform/widgets/text.h"

#include "platform/engine/scene_object.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace Engine {
namespace {

float WrapWidth(const Text& label) {
    if (!label.wrap) return 0;
    Handle<RectTransform> rt = label.sceneObject().GetComponent<RectTransform>();
    return rt ? rt->size.x : 0;
}

}  // namespace

Vec2 Text::PreferredSize() const {
    return Fonts::Measure(text, fontSize, bold, WrapWidth(*this));
}

void Text::Draw(Painter& painter) {
    if (text.empty()) return;
    UiDrawScope scope(painter, sceneObject());
    if (!scope.Visible()) return;
    Rect box;
    if (Handle<RectTransform> rt = sceneObject().GetComponent<RectTransform>()) {
        box = rt->ScreenRect();
    } else {
        Vec3 p = transform().Position();
        box = {p.x, p.y, 0, 0};
    }
    TextStyle style;
    style.size = fontSize;
    style.bold = bold;
    style.color = color;
    style.align = alignment;
    style.verticalAlign = verticalAlignment;
    style.wrapWidth = WrapWidth(*this);
    style.scale = transform().Scale().y;
    painter.DrawText(text, box, style);
}

}  // namespace Engine
