#include "menu_drawables.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "game_data/board_palette.h"
#include "platform/engine/scene_object.h"
#include "platform/render/painter.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/ui_tree.h"

namespace MainMenu {

using namespace Engine;

void GridLayout::Rebuild() {
    int index = 0;
    const int cols = std::max(columns, 1);
    for (const auto& child : sceneObject().Children()) {
        if (!child->ActiveSelf() || child->IsDestroyed()) continue;
        Handle<RectTransform> rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        const int col = index % cols, row = index / cols;
        rt->SetRectInParent(
            {col * (cell.x + spacing.x), row * (cell.y + spacing.y), cell.x, cell.y});
        ++index;
    }
}

namespace {

// The element's screen rectangle and its scale, or false when nothing is to be drawn.
bool Prepare(const SceneObject& object, Rect& rect, float& scale) {
    Handle<RectTransform> rt = object.GetComponent<RectTransform>();
    if (!rt) return false;
    rect = rt->ScreenRect();
    scale = object.transform().Scale().y;
    return rect.w > 0 && rect.h > 0;
}

}  // namespace

void RoundedFrame::Draw(Painter& painter) {
    UiDrawScope scope(painter, sceneObject());
    Rect r;
    float scale;
    if (!scope.Visible() || !Prepare(sceneObject(), r, scale)) return;
    painter.DrawRoundedRect(r, radius * scale, color, thickness * scale);
}

void MiniBoard::Draw(Painter& painter) {
    UiDrawScope scope(painter, sceneObject());
    Rect r;
    float scale;
    if (!scope.Visible() || !Prepare(sceneObject(), r, scale) || size <= 0) return;
    const float square = std::min(r.w, r.h) / size;
    const float x0 = r.x + (r.w - square * size) / 2, y0 = r.y + (r.h - square * size) / 2;
    painter.FillRect(
        {x0 - 4 * scale, y0 - 4 * scale, square * size + 8 * scale, square * size + 8 * scale},
        Color::Hex(0x5C3A1E));
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            painter.FillRect(
                {x0 + x * square, y0 + y * square, square + 0.5f, square + 0.5f},
                (x + y) % 2 == 1 ? Model::Palette::WoodDark : Model::Palette::WoodLight);
}

namespace {

// Where an icon is drawn: its centre, the side of its square box, its line width.
struct IconBox {
    Vec2 c;
    float s;
    float line;
    float scale;
    Color color;
    Vec2 At(float fx, float fy) const { return Vec2{c.x + fx * s, c.y + fy * s}; }
};

void DrawStats(Painter& painter, const IconBox& b) {
    const Vec2 c = b.c;
    const float s = b.s;
    painter.FillRoundedRect({c.x - 0.36f * s, c.y + 0.02f * s, 0.18f * s, 0.3f * s}, b.line * 0.4f,
                            b.color);
    painter.FillRoundedRect({c.x - 0.09f * s, c.y - 0.18f * s, 0.18f * s, 0.5f * s}, b.line * 0.4f,
                            b.color);
    painter.FillRoundedRect({c.x + 0.18f * s, c.y - 0.34f * s, 0.18f * s, 0.66f * s}, b.line * 0.4f,
                            b.color);
}

void DrawLeaderboard(Painter& painter, const IconBox& b) {
    const Vec2 c = b.c;
    const float s = b.s;
    painter.FillRect({c.x - 0.13f * s, c.y - 0.02f * s, 0.26f * s, 0.36f * s}, b.color);
    painter.FillRect({c.x - 0.4f * s, c.y + 0.1f * s, 0.25f * s, 0.24f * s}, b.color);
    painter.FillRect({c.x + 0.15f * s, c.y + 0.16f * s, 0.25f * s, 0.18f * s}, b.color);
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        const float angle = float(std::numbers::pi) * (-0.5f + i * 0.2f);
        const float rad = (i % 2 == 0 ? 0.17f : 0.07f) * s;
        star.push_back({c.x + rad * std::cos(angle), c.y - 0.24f * s + rad * std::sin(angle)});
    }
    for (int i = 0; i < 10; ++i)
        painter.DrawLine(star[size_t(i)], star[size_t((i + 1) % 10)], b.color, b.line * 0.6f);
    painter.FillCircle({c.x, c.y - 0.24f * s}, 0.07f * s, b.color);
}

void DrawGift(Painter& painter, const IconBox& b) {
    const Vec2 c = b.c;
    const float s = b.s;
    painter.FillRoundedRect({c.x - 0.34f * s, c.y - 0.08f * s, 0.68f * s, 0.42f * s}, b.line * 0.5f,
                            b.color);
    painter.FillRoundedRect({c.x - 0.4f * s, c.y - 0.2f * s, 0.8f * s, 0.14f * s}, b.line * 0.5f,
                            b.color);
    painter.FillRect({c.x - 0.05f * s, c.y - 0.2f * s, 0.1f * s, 0.54f * s}, Palette::Card);
    painter.DrawCircle(b.At(-0.12f, -0.3f), 0.1f * s, b.color, b.line);
    painter.DrawCircle(b.At(0.12f, -0.3f), 0.1f * s, b.color, b.line);
}

void DrawVideo(Painter& painter, const IconBox& b) {
    const Vec2 c = b.c;
    const float s = b.s;
    painter.DrawRoundedRect({c.x - 0.4f * s, c.y - 0.28f * s, 0.8f * s, 0.56f * s}, 0.1f * s,
                            b.color, b.line);
    for (float k = 0; k <= 1.0f; k += 0.1f) {  // a filled play mark from lines
        const float x = c.x - 0.1f * s + k * 0.28f * s;
        const float half = (1 - k) * 0.16f * s;
        painter.DrawLine({x, c.y - half}, {x, c.y + half}, b.color, 0.04f * s);
    }
}

void DrawHelp(Painter& painter, const IconBox& b) {
    painter.DrawCircle(b.c, 0.4f * b.s, b.color, b.line);
    painter.DrawText("?", {b.c.x, b.c.y, 0, 0},
                     TextStyle{int(0.5f * b.s / b.scale), true, b.color, TextAlign::Center,
                               VerticalAlign::Middle, 0, b.scale});
}

void DrawSettings(Painter& painter, const IconBox& b) {
    for (int i = 0; i < 4; ++i)  // four bars through the centre: eight teeth
        painter.FillRoundedRectRotated(b.c, {0.2f * b.s, 0.84f * b.s}, 0.04f * b.s, i * 45.0f,
                                       b.color);
    painter.FillCircle(b.c, 0.3f * b.s, b.color);
    painter.FillCircle(b.c, 0.12f * b.s, Palette::Card);
}

void DrawMenu(Painter& painter, const IconBox& b) {
    const Vec2 c = b.c;
    const float s = b.s;
    for (int i = -1; i <= 1; ++i)
        painter.FillRoundedRect(
            {c.x - 0.34f * s, c.y + i * 0.22f * s - b.line / 2, 0.68f * s, b.line * 1.2f},
            b.line * 0.6f, b.color);
}

void DrawPlus(Painter& painter, const IconBox& b) {
    const Vec2 c = b.c;
    const float s = b.s;
    const float line = b.line;
    painter.FillRoundedRect({c.x - 0.3f * s, c.y - line * 0.7f, 0.6f * s, line * 1.4f}, line * 0.7f,
                            b.color);
    painter.FillRoundedRect({c.x - line * 0.7f, c.y - 0.3f * s, line * 1.4f, 0.6f * s}, line * 0.7f,
                            b.color);
}

void DrawCoin(Painter& painter, const IconBox& b) {
    painter.FillDisc(b.c, 0.45f * b.s, Palette::Gold, Color::Hex(0xB9851F), 0.08f * b.s);
    painter.FillCircle(b.c, 0.22f * b.s, Color::Hex(0xF3C95A));
}

}  // namespace

void MenuIcon::Draw(Painter& painter) {
    UiDrawScope scope(painter, sceneObject());
    Rect r;
    float scale;
    if (!scope.Visible() || !Prepare(sceneObject(), r, scale)) return;
    const float s = std::min(r.w, r.h);  // the icon's box
    const IconBox box{{r.x + r.w / 2, r.y + r.h / 2}, s, std::max(2.0f, s * 0.09f), scale, color};
    switch (kind) {
        case MenuIconKind::Stats:
            DrawStats(painter, box);
            break;
        case MenuIconKind::Leaderboard:
            DrawLeaderboard(painter, box);
            break;
        case MenuIconKind::Gift:
            DrawGift(painter, box);
            break;
        case MenuIconKind::Video:
            DrawVideo(painter, box);
            break;
        case MenuIconKind::Help:
            DrawHelp(painter, box);
            break;
        case MenuIconKind::Settings:
            DrawSettings(painter, box);
            break;
        case MenuIconKind::Menu:
            DrawMenu(painter, box);
            break;
        case MenuIconKind::Plus:
            DrawPlus(painter, box);
            break;
        case MenuIconKind::Coin:
            DrawCoin(painter, box);
            break;
    }
}

}  // namespace MainMenu
