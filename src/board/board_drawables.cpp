#include "board/board_drawables.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/painter.h"

namespace Game {
namespace {

// Where an object's unit square lands on screen, in logical pixels.
struct ScreenBox {
    Engine::Vec2 centre;
    Engine::Vec2 size;  // pixels, always positive
    float degrees = 0;
    float ppu = 0;
    bool valid = false;

    // The axis-aligned rectangle, its edges on whole pixels so neighbours meet without seams.
    Engine::Rect Snapped() const {
        float left = std::round(centre.x - size.x * 0.5f);
        float right = std::round(centre.x + size.x * 0.5f);
        float top = std::round(centre.y - size.y * 0.5f);
        float bottom = std::round(centre.y + size.y * 0.5f);
        return {left, top, right - left, bottom - top};
    }
    // True when the square is turned by a whole number of quarter turns.
    bool AxisAligned() const {
        float rest = std::fmod(std::fabs(degrees), 90.0f);
        return rest < 0.01f || rest > 89.99f;
    }
};

ScreenBox BoxOf(const Engine::Component& component) {
    ScreenBox box;
    Engine::Handle<Engine::Camera> camera = Engine::Camera::Main();
    if (!camera) return box;
    const Engine::Transform& t = component.transform();
    box.ppu = camera->PixelsPerUnit();
    Engine::Vec2 scale = t.Scale();
    box.size = {std::fabs(scale.x) * box.ppu, std::fabs(scale.y) * box.ppu};
    box.centre = camera->WorldToScreen(t.Position().xy());
    box.degrees = t.Rotation();
    box.valid = box.size.x > 0 && box.size.y > 0;
    return box;
}

Engine::Color Darker(Engine::Color c, float k) {
    return {std::uint8_t(c.r * k), std::uint8_t(c.g * k), std::uint8_t(c.b * k), c.a};
}

Engine::Color WithAlpha(Engine::Color c, int alpha) {
    return {c.r, c.g, c.b, std::uint8_t(std::clamp(alpha, 0, 255))};
}

// The turned square, for boards at an angle that is not a quarter turn.
void FillTurned(Engine::Painter& painter, const ScreenBox& box, Engine::Color colour) {
    painter.FillRoundedRectRotated(box.centre, box.size, 0, box.degrees, colour);
}

}  // namespace

void SquareDrawable::Draw(Engine::Painter& painter) {
    ScreenBox box = BoxOf(*this);
    if (!box.valid) return;
    if (picture.Sprite) {
        if (box.AxisAligned())
            painter.DrawSpriteIn(picture.Sprite, box.Snapped());
        else
            painter.DrawSprite(picture.Sprite, box.centre, box.size, box.degrees);
        return;
    }
    if (box.AxisAligned())
        painter.FillRect(box.Snapped(), picture.Colour);
    else
        FillTurned(painter, box, picture.Colour);
}

void HighlightDrawable::Draw(Engine::Painter& painter) {
    ScreenBox box = BoxOf(*this);
    if (!box.valid) return;
    // A square the move only passes through: a fainter wash, so the tap targets stand out.
    const Engine::Color wash =
        style == HighlightStyle::Path ? WithAlpha(overlay, overlay.a * 2 / 5) : overlay;
    if (box.AxisAligned())
        painter.FillRect(box.Snapped(), wash);
    else
        FillTurned(painter, box, wash);
    if (style != HighlightStyle::Target) return;
    // The dot: the overlay's own colour, much less transparent, so it reads on dark squares.
    float side = std::min(box.size.x, box.size.y);
    Engine::Color dot = WithAlpha(Darker(overlay, 0.85f), std::max<int>(overlay.a * 2, 190));
    painter.FillCircle(box.centre, std::max(2.0f, side * 0.15f), dot);
}

void LastMoveDrawable::Draw(Engine::Painter& painter) {
    ScreenBox box = BoxOf(*this);
    if (!box.valid) return;
    const float side = std::min(box.size.x, box.size.y);
    // Inside the square's edge, so the wood shows round it and the board reads as before.
    const float inset = std::max(2.0f, side * 0.12f);
    const float thickness = std::max(2.0f, side * 0.06f);
    if (box.AxisAligned()) {
        Engine::Rect r = box.Snapped();
        painter.DrawRoundedRect({r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset},
                                side * 0.08f, COLOUR, thickness);
    } else {
        painter.FillRoundedRectRotated(box.centre, box.size, 0, box.degrees,
                                       WithAlpha(COLOUR, COLOUR.a / 2));
    }
}

void PieceDrawable::Draw(Engine::Painter& painter) {
    ScreenBox box = BoxOf(*this);
    if (!box.valid) return;
    float r = std::min(box.size.x, box.size.y) * look.Scale * 0.5f;
    if (r < 1) return;
    Engine::Vec2 at = box.centre;

    // Thickness of the disc seen below its top face; the shadow falls down and right.
    float thickness = std::max(1.0f, r * 0.12f);
    float fall = std::max(1.5f, r * 0.10f);
    painter.FillSoftShadow({at.x - r + fall * 0.6f, at.y - r + thickness + fall, 2 * r, 2 * r}, r,
                           std::max(2.0f, r * 0.22f), look.Shadow);

    if (look.Sprite) {
        painter.DrawSprite(look.Sprite, at, {2 * r, 2 * r});
        return;
    }
    painter.FillCircle({at.x, at.y + thickness}, r, Darker(look.Rim, 0.72f));
    float rimWidth = std::max(1.5f, r * 0.11f);
    painter.FillDisc(at, r, look.Fill, look.Rim, rimWidth);
    // The carved ridge of a real draughts piece.
    painter.DrawCircle(at, r * 0.64f, WithAlpha(look.Rim, 200), std::max(1.0f, r * 0.07f));
    // Gloss, strongest on the dark piece where it shows least otherwise.
    int brightness = (look.Fill.r + look.Fill.g + look.Fill.b) / 3;
    int gloss = brightness < 128 ? 34 : 48;
    painter.FillCircle({at.x - r * 0.22f, at.y - r * 0.26f}, r * 0.42f,
                       Engine::Color{255, 255, 255, std::uint8_t(gloss)});
}

void CrownDrawable::Draw(Engine::Painter& painter) {
    ScreenBox box = BoxOf(*this);
    if (!box.valid) return;
    float width = std::min(box.size.x, box.size.y) * scale;
    if (width < 2) return;
    if (look.Sprite && look.Sprite->Width() > 0) {
        float height = width * float(look.Sprite->Height()) / float(look.Sprite->Width());
        painter.DrawSprite(look.Sprite, box.centre, {width, height});
        return;
    }
    // No picture: a gold ring with a jewel still tells a king from a pawn.
    painter.DrawCircle(box.centre, width * 0.5f, look.Colour, std::max(2.0f, width * 0.14f));
    painter.FillCircle(box.centre, width * 0.16f, look.Colour);
}

void PanelDrawable::Draw(Engine::Painter& painter) {
    ScreenBox box = BoxOf(*this);
    if (!box.valid) return;
    Engine::Rect rect{box.centre.x - box.size.x * 0.5f, box.centre.y - box.size.y * 0.5f,
                      box.size.x, box.size.y};
    float radius = cornerRadius * box.ppu;
    if (shadow) {
        float fall = std::max(3.0f, 0.012f * std::min(rect.w, rect.h));
        painter.FillSoftShadow({rect.x, rect.y + fall, rect.w, rect.h}, radius, fall * 2.5f);
    }
    painter.FillRoundedRect(rect, radius, fill);
    float edgePx = edgeWidth * box.ppu;
    if (edgePx >= 0.5f && edge.a > 0) painter.DrawRoundedRect(rect, radius, edge, edgePx);
}

}  // namespace Game
