#include "screens/menu/flag_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace MainMenu {

using Engine::Color;

namespace {

// Designs are drawn in a 300 x 200 space and sampled 4 x 4 per pixel, so edges come out
// smooth at any picture size.
constexpr float kDesignW = 300, kDesignH = 200;
constexpr int kSamples = 4;

using Shape = std::function<bool(float x, float y)>;

struct P {
    float x, y;
};

class FlagCanvas {
public:
    FlagCanvas(int width, int height)
        : _w(width), _h(height), _r(size_t(width * height)), _g(_r.size()), _b(_r.size()) {}

    void Fill(const Shape& shape, Color color) {
        const float sx = kDesignW / _w, sy = kDesignH / _h;
        for (int py = 0; py < _h; ++py)
            for (int px = 0; px < _w; ++px) {
                int hits = 0;
                for (int j = 0; j < kSamples; ++j)
                    for (int i = 0; i < kSamples; ++i)
                        if (shape((px + (i + 0.5f) / kSamples) * sx,
                                  (py + (j + 0.5f) / kSamples) * sy))
                            ++hits;
                if (hits == 0) continue;
                const float k = float(hits) / (kSamples * kSamples);
                const size_t at = size_t(py * _w + px);
                _r[at] += (color.r - _r[at]) * k;
                _g[at] += (color.g - _g[at]) * k;
                _b[at] += (color.b - _b[at]) * k;
            }
    }

    // Rounded corners (transparent outside), a thin darker edge, and for the muted picture a
    // blend towards grey.
    Engine::SpritePtr ToSprite(bool active) const {
        Engine::SpritePtr sprite = Engine::Sprite::Create(_w, _h);
        const float radius = std::max(2.0f, _h * 0.08f);
        for (int py = 0; py < _h; ++py)
            for (int px = 0; px < _w; ++px) {
                const float cx = std::clamp(px + 0.5f, radius, _w - radius);
                const float cy = std::clamp(py + 0.5f, radius, _h - radius);
                const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy);
                const float alpha = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
                if (alpha <= 0) continue;
                const size_t at = size_t(py * _w + px);
                float r = _r[at], g = _g[at], b = _b[at];
                if (!active) {
                    const float grey = 0.3f * r + 0.59f * g + 0.11f * b;
                    r = r * 0.6f + grey * 0.4f;
                    g = g * 0.6f + grey * 0.4f;
                    b = b * 0.6f + grey * 0.4f;
                }
                // The last pixel inside the rounded outline darkens a little: a crisp edge
                // on white flags against the cream tile.
                const bool edge =
                    radius - d < 1.5f || px == 0 || py == 0 || px == _w - 1 || py == _h - 1;
                if (edge) r *= 0.78f, g *= 0.78f, b *= 0.78f;
                sprite->SetPixel(px, py,
                                 Color{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b),
                                       std::uint8_t(alpha * 255)});
            }
        return sprite;
    }

private:
    int _w, _h;
    std::vector<float> _r, _g, _b;
};

Shape Rect(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}
Shape Circle(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape Ring(float cx, float cy, float r, float thickness) {
    return [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy);
        return d <= r && d >= r - thickness;
    };
}
Shape Both(Shape a, Shape b) {
    return [=](float x, float y) { return a(x, y) && b(x, y); };
}
// Even-odd rule.
Shape Polygon(std::vector<P> points) {
    return [points = std::move(points)](float x, float y) {
        bool inside = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const P& a = points[i];
            const P& b = points[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    };
}
std::vector<P> StarPoints(float cx, float cy, float outer, float inner) {
    std::vector<P> points;
    for (int i = 0; i < 10; ++i) {
        const float angle = float(M_PI) * (-0.5f + i * 0.2f);
        const float r = i % 2 == 0 ? outer : inner;
        points.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    return points;
}

// -- The designs ------------------------------------------------------------------------

void American(FlagCanvas& c) {
    const Color red = Color::Hex(0xB22234), white = Color::Hex(0xFFFFFF);
    const float stripe = kDesignH / 13;
    c.Fill(Rect(0, 0, kDesignW, kDesignH), white);
    for (int i = 0; i < 13; i += 2) c.Fill(Rect(0, i * stripe, kDesignW, (i + 1) * stripe), red);
    const float cantonW = 120, cantonH = 7 * stripe;
    c.Fill(Rect(0, 0, cantonW, cantonH), Color::Hex(0x3C3B6E));
    // Nine rows of stars, six and five in turn.
    for (int row = 0; row < 9; ++row) {
        const int count = row % 2 == 0 ? 6 : 5;
        for (int i = 0; i < count; ++i) {
            const float x = cantonW / 12 * (row % 2 == 0 ? 1 + 2 * i : 2 + 2 * i);
            const float y = cantonH / 10 * (row + 1);
            c.Fill(Polygon(StarPoints(x, y, 4.6f, 1.9f)), white);
        }
    }
}

void International(FlagCanvas& c) {
    // A white globe on blue: the game played the world over.
    const Color blue = Color::Hex(0x1F5FAE), white = Color::Hex(0xFFFFFF);
    c.Fill(Rect(0, 0, kDesignW, kDesignH), blue);
    const float cx = 150, cy = 100, r = 66, t = 7;
    c.Fill(Ring(cx, cy, r, t), white);
    auto inside = Circle(cx, cy, r - t / 2);
    c.Fill(Both(inside, Rect(0, cy - t / 2, kDesignW, cy + t / 2)), white);
    c.Fill(Both(inside, Rect(0, cy - 36 - t / 2, kDesignW, cy - 36 + t / 2)), white);
    c.Fill(Both(inside, Rect(0, cy + 36 - t / 2, kDesignW, cy + 36 + t / 2)), white);
    c.Fill(Both(inside, Rect(cx - t / 2, 0, cx + t / 2, kDesignH)), white);
    // The meridian: a narrow ellipse ring.
    c.Fill(
        [=](float x, float y) {
            const float a = 30, b = r - t / 2;
            const float outer = (x - cx) * (x - cx) / (a * a) + (y - cy) * (y - cy) / (b * b);
            const float ai = a - t, bi = b;
            const float inner = (x - cx) * (x - cx) / (ai * ai) + (y - cy) * (y - cy) / (bi * bi);
            return outer <= 1 && inner >= 1;
        },
        white);
}

void Canadian(FlagCanvas& c) {
    const Color red = Color::Hex(0xD52B1E);
    c.Fill(Rect(0, 0, kDesignW, kDesignH), Color::Hex(0xFFFFFF));
    c.Fill(Rect(0, 0, 75, kDesignH), red);
    c.Fill(Rect(225, 0, kDesignW, kDesignH), red);
    // A stylised maple leaf: the right half, mirrored.
    const std::vector<P> half = {{0, 40},   {9, 56},  {19, 51}, {16, 82}, {34, 64},
                                 {38, 74},  {56, 70}, {50, 90}, {58, 94}, {32, 116},
                                 {36, 126}, {5, 121}, {5, 152}};
    std::vector<P> leaf;
    for (const P& p : half) leaf.push_back({150 + p.x, p.y + 4});
    for (auto it = half.rbegin(); it != half.rend(); ++it)
        if (it->x != 0) leaf.push_back({150 - it->x, it->y + 4});
    c.Fill(Polygon(leaf), red);
}

void Brazilian(FlagCanvas& c) {
    c.Fill(Rect(0, 0, kDesignW, kDesignH), Color::Hex(0x009B3A));
    c.Fill(Polygon({{150, 18}, {282, 100}, {150, 182}, {18, 100}}), Color::Hex(0xFEDF00));
    c.Fill(Circle(150, 100, 52), Color::Hex(0x002776));
    // The white band across the blue disc.
    c.Fill(Both(Circle(150, 100, 52), Ring(128, 196, 112, 9)), Color::Hex(0xFFFFFF));
}

void Portuguese(FlagCanvas& c) {
    const Color red = Color::Hex(0xDA291C), yellow = Color::Hex(0xFFE900);
    c.Fill(Rect(0, 0, 120, kDesignH), Color::Hex(0x046A38));
    c.Fill(Rect(120, 0, kDesignW, kDesignH), red);
    // The armillary sphere as a golden ring, and the shield on it.
    c.Fill(Ring(120, 100, 44, 8), yellow);
    c.Fill(Both(Circle(120, 100, 40), Rect(0, 96, kDesignW, 104)), yellow);
    c.Fill(Polygon({{100, 74}, {140, 74}, {140, 112}, {120, 128}, {100, 112}}),
           Color::Hex(0xFFFFFF));
    c.Fill(Polygon({{104, 78}, {136, 78}, {136, 110}, {120, 123}, {104, 110}}), red);
    c.Fill(Polygon({{110, 84}, {130, 84}, {130, 106}, {120, 114}, {110, 106}}),
           Color::Hex(0xFFFFFF));
    const Color blue = Color::Hex(0x003399);
    for (P p : std::vector<P>{{120, 90}, {114, 99}, {126, 99}, {120, 99}, {120, 108}})
        c.Fill(Circle(p.x, p.y, 2.6f), blue);
}

void Italian(FlagCanvas& c) {
    c.Fill(Rect(0, 0, 100, kDesignH), Color::Hex(0x009246));
    c.Fill(Rect(100, 0, 200, kDesignH), Color::Hex(0xFFFFFF));
    c.Fill(Rect(200, 0, kDesignW, kDesignH), Color::Hex(0xCE2B37));
}

void English(FlagCanvas& c) {
    // The cross of St George.
    const Color red = Color::Hex(0xCE1124);
    c.Fill(Rect(0, 0, kDesignW, kDesignH), Color::Hex(0xFFFFFF));
    c.Fill(Rect(128, 0, 172, kDesignH), red);
    c.Fill(Rect(0, 78, kDesignW, 122), red);
}

void Czech(FlagCanvas& c) {
    c.Fill(Rect(0, 0, kDesignW, 100), Color::Hex(0xFFFFFF));
    c.Fill(Rect(0, 100, kDesignW, kDesignH), Color::Hex(0xD7141A));
    c.Fill(Polygon({{0, 0}, {150, 100}, {0, 200}}), Color::Hex(0x11457E));
}

void Neutral(FlagCanvas& c) {
    // A small board pattern: a variant without a flag of its own.
    const float square = kDesignH / 4;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 4; ++y)
            c.Fill(Rect(x * square, y * square, (x + 1) * square, (y + 1) * square),
                   (x + y) % 2 == 0 ? Color::Hex(0xE9C99A) : Color::Hex(0x8B5A2B));
}

using Design = void (*)(FlagCanvas&);

Design DesignOf(std::string_view id) {
    static const std::map<std::string_view, Design> designs = {
        {"american", American},     {"international", International},
        {"canadian", Canadian},     {"brazilian", Brazilian},
        {"portuguese", Portuguese}, {"italian", Italian},
        {"english", English},       {"czech", Czech}};
    auto found = designs.find(id);
    return found == designs.end() ? nullptr : found->second;
}

}  // namespace

bool FlagPainter::HasDesign(std::string_view variantId) {
    return DesignOf(variantId) != nullptr;
}

Engine::SpritePtr FlagPainter::Flag(std::string_view variantId, bool active, int width,
                                    int height) {
    static std::map<std::tuple<std::string, bool, int, int>, Engine::SpritePtr> cache;
    width = std::max(width, 4);
    height = std::max(height, 4);
    Design design = DesignOf(variantId);
    if (!design) variantId = {};  // every unknown id shares the neutral picture
    auto key = std::make_tuple(std::string(variantId), active, width, height);
    if (auto found = cache.find(key); found != cache.end()) return found->second;
    FlagCanvas canvas(width, height);
    (design ? design : Neutral)(canvas);
    return cache[key] = canvas.ToSprite(active);
}

Engine::SpritePtr FlagPainter::Picture(const std::string& pictureName) {
    constexpr std::string_view prefix = "flags/";
    std::string_view name = pictureName;
    if (name.substr(0, prefix.size()) != prefix) return Flag("", true);
    name.remove_prefix(prefix.size());
    if (name.ends_with("_on")) return Flag(name.substr(0, name.size() - 3), true);
    if (name.ends_with("_off")) return Flag(name.substr(0, name.size() - 4), false);
    return Flag("", true);
}

}  // namespace MainMenu
