#include "platform/widgets/image.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace Engine {
namespace {

Color Multiply(Color a, Color b) {
    return {std::uint8_t(a.r * b.r / 255), std::uint8_t(a.g * b.g / 255),
            std::uint8_t(a.b * b.b / 255), std::uint8_t(a.a * b.a / 255)};
}

}  // namespace

void Image::Draw(Painter& painter) {
    Handle<RectTransform> rt = sceneObject().GetComponent<RectTransform>();
    if (!rt) return;
    UiDrawScope scope(painter, sceneObject());
    if (!scope.Visible()) return;
    Rect r = rt->ScreenRect();
    float scale = transform().Scale().y;
    float radius = std::min(cornerRadius * scale, std::min(r.w, r.h) * 0.5f);
    Color c = Multiply(color, stateTint);
    if (shadow) {
        float soft = 18 * scale;
        Color shade = Palette::Shadow;
        shade.a = std::uint8_t(shade.a * c.a / 255);
        painter.FillSoftShadow({r.x, r.y + 6 * scale, r.w, r.h}, radius, soft, shade);
    }
    if (!sprite) {
        painter.FillRoundedRect(r, radius, c);
        return;
    }
    if (preserveAspect && sprite->Width() > 0 && sprite->Height() > 0) {
        float k = std::min(r.w / sprite->Width(), r.h / sprite->Height());
        float w = sprite->Width() * k, h = sprite->Height() * k;
        r = {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
    }
    painter.DrawSpriteIn(sprite, r, c);
}

}  // namespace Engine
