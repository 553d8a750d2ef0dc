#include "platform/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/painter.h"

namespace Engine {

Vec2 SpriteRenderer::WorldSize() const {
    Vec2 base = size;
    if (base.x == 0 && base.y == 0) {
        if (shape == SpriteShape::Sprite && sprite)
            base = sprite->Size() * (1.0f / std::max(sprite->pixelsPerUnit, 1e-4f));
        else
            base = {1, 1};
    }
    Vec2 scale = transform().Scale();
    return {base.x * scale.x, base.y * scale.y};
}

void SpriteRenderer::Draw(Painter& painter) {
    Handle<Camera> camera = Camera::Main();
    if (!camera) return;
    float ppu = camera->PixelsPerUnit();
    Vec2 world = WorldSize();
    Vec2 px{std::fabs(world.x) * ppu, std::fabs(world.y) * ppu};
    Vec2 at = camera->WorldToScreen(transform().Position().xy());
    float degrees = transform().Rotation();
    Rect box{at.x - px.x * 0.5f, at.y - px.y * 0.5f, px.x, px.y};

    if (shadow) {
        // Light from the top-left: the shadow falls a little down and right.
        float offset = std::max(2.0f, 0.06f * std::min(px.x, px.y));
        Rect shadowBox{box.x + offset * 0.5f, box.y + offset, box.w, box.h};
        float radius = shape == SpriteShape::Disc          ? std::min(px.x, px.y) * 0.5f
                       : shape == SpriteShape::RoundedRect ? cornerRadius * ppu
                                                           : 0;
        painter.FillSoftShadow(shadowBox, radius, offset * 1.6f);
    }

    switch (shape) {
        case SpriteShape::Sprite: {
            if (!sprite) return;
            Vec2 signedSize{px.x * (flipX ? -1.0f : 1.0f), px.y * (flipY ? -1.0f : 1.0f)};
            painter.DrawSprite(sprite, at, signedSize, degrees, color);
            break;
        }
        case SpriteShape::Rect:
            if (degrees == 0)
                painter.FillRect(box, color);
            else
                painter.FillRoundedRectRotated(at, px, 0, degrees, color);
            break;
        case SpriteShape::RoundedRect:
            painter.FillRoundedRectRotated(at, px, cornerRadius * ppu, degrees, color);
            break;
        case SpriteShape::Disc: {
            float radius = std::min(px.x, px.y) * 0.5f;
            painter.FillDisc(at, radius, color, rimColor, rimWidth * ppu);
            break;
        }
    }
}

}  // namespace Engine
