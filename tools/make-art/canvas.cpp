/*
 * Turns shape calls into SDL2_gfx calls on an enlarged surface, then averages that surface down
 * into a PNG. S converts positions and radii to surface pixels, and Ring and Polyline are built
 * from Line, which adds a Disc at each end. The Canvas owns both the surface and the renderer that
 * draws on it. ClipToCircle and SavePng bypass the renderer and touch the pixel bytes directly, so
 * both flush pending drawing first.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_image.h>

namespace Art {

// Moves each channel the given fraction of the way to 255 or 0 and keeps alpha: 168 becomes 190 at
// 0.25 and 134 at -0.2. The amount must stay within -1 to 1 for the result to fit a byte.
Rgba Rgba::Shade(float amount) const {
    float target = amount > 0 ? 255.0f : 0.0f;
    float k = std::fabs(amount);
    auto mix = [&](std::uint8_t c) { return std::uint8_t(std::lround(c + (target - c) * k)); };
    return {mix(r), mix(g), mix(b), a};
}

Canvas::Canvas(int width, int height) : _width(width), _height(height) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, width * SUPERSAMPLE, height * SUPERSAMPLE, 32,
                                              SDL_PIXELFORMAT_RGBA32);
    if (_surface == nullptr) throw std::runtime_error(std::string("surface: ") + SDL_GetError());
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (_renderer == nullptr) {
        // The destructor does not run when a constructor throws, so the surface has to be released
        // here.
        SDL_FreeSurface(_surface);
        throw std::runtime_error(std::string("renderer: ") + SDL_GetError());
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_NONE);
    // Starting with alpha 0 everywhere keeps whatever no shape covers transparent in the PNG.
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 0);
    SDL_RenderClear(_renderer);
}

Canvas::~Canvas() {
    SDL_DestroyRenderer(_renderer);
    SDL_FreeSurface(_surface);
}

// With a factor of 4, 7.5 becomes 30. A short ends at 32767, so values must stay below about 8191
// final pixels.
short Canvas::S(float v) const {
    return static_cast<short>(std::lround(v * SUPERSAMPLE));
}

void Canvas::Disc(Point c, float radius, Rgba k) {
    filledCircleRGBA(_renderer, S(c.x), S(c.y), S(radius), k.r, k.g, k.b, k.a);
}

void Canvas::Ring(Point c, float radius, float thickness, Rgba k) {
    // A ring is a fan of short thick segments; SDL2_gfx has no thick circle.
    std::vector<Point> points;
    // The 97th point falls on the first and closes the ring. radius is the middle of the stroke:
    // radius 58 with thickness 4 covers 56 to 60.
    for (int i = 0; i <= 96; ++i) {
        float t = float(i) / 96.0f * 2.0f * float(M_PI);
        points.push_back({c.x + radius * std::cos(t), c.y + radius * std::sin(t)});
    }
    Polyline(points, thickness, k);
}

void Canvas::Ellipse(Point c, float rx, float ry, Rgba k) {
    filledEllipseRGBA(_renderer, S(c.x), S(c.y), S(rx), S(ry), k.r, k.g, k.b, k.a);
}

void Canvas::Pie(Point c, float radius, float from, float to, Rgba k) {
    // Angles are not scaled, and fractions of a degree are cut off.
    filledPieRGBA(_renderer, S(c.x), S(c.y), S(radius), short(from), short(to), k.r, k.g, k.b, k.a);
}

void Canvas::Polygon(const std::vector<Point>& points, Rgba k) {
    std::vector<Sint16> xs, ys;
    for (Point p : points) {
        xs.push_back(S(p.x));
        ys.push_back(S(p.y));
    }
    filledPolygonRGBA(_renderer, xs.data(), ys.data(), int(points.size()), k.r, k.g, k.b, k.a);
}

void Canvas::Box(Point a, Point b, Rgba k) {
    // SDL2_gfx includes both corners, so 1 is taken off the far one: 0 to 128 fills pixels 0 to
    // 511, and adjoining boxes do not overlap.
    boxRGBA(_renderer, S(a.x), S(a.y), S(b.x) - 1, S(b.y) - 1, k.r, k.g, k.b, k.a);
}

void Canvas::RoundedBox(Point a, Point b, float radius, Rgba k) {
    roundedBoxRGBA(_renderer, S(a.x), S(a.y), S(b.x) - 1, S(b.y) - 1, S(radius), k.r, k.g, k.b,
                   k.a);
}

void Canvas::Line(Point a, Point b, float width, Rgba k) {
    thickLineRGBA(_renderer, S(a.x), S(a.y), S(b.x), S(b.y),
                  std::uint8_t(std::max(1L, std::lround(width * SUPERSAMPLE))), k.r, k.g, k.b, k.a);
    // Round the joints so polylines have no notches.
    if (width * SUPERSAMPLE > 2) {
        Disc(a, width / 2, k);
        Disc(b, width / 2, k);
    }
}

void Canvas::Polyline(const std::vector<Point>& points, float width, Rgba k) {
    for (std::size_t i = 1; i < points.size(); ++i) Line(points[i - 1], points[i], width, k);
}

void Canvas::SmoothEllipseOutline(Point c, float rx, float ry, Rgba k) {
    aaellipseRGBA(_renderer, S(c.x), S(c.y), S(rx), S(ry), k.r, k.g, k.b, k.a);
}

void Canvas::ClipToCircle(Point c, float radius) {
    // Without this, shapes still queued in the renderer could land on the surface after the
    // clearing and reappear outside the circle.
    SDL_RenderFlush(_renderer);
    auto* pixels = static_cast<std::uint8_t*>(_surface->pixels);
    float cx = c.x * SUPERSAMPLE, cy = c.y * SUPERSAMPLE, r = radius * SUPERSAMPLE;
    for (int y = 0; y < _surface->h; ++y) {
        for (int x = 0; x < _surface->w; ++x) {
            // Adding 0.5 measures from the pixel's centre; comparing squares avoids a root for
            // each pixel.
            float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            if (dx * dx + dy * dy > r * r) {
                std::uint8_t* p = pixels + y * _surface->pitch + x * 4;
                p[0] = p[1] = p[2] = p[3] = 0;
            }
        }
    }
}

void Canvas::SavePng(const std::string& path) const {
    SDL_RenderFlush(_renderer);
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32);
    if (out == nullptr) throw std::runtime_error(std::string("surface: ") + SDL_GetError());
    const auto* in = static_cast<const std::uint8_t*>(_surface->pixels);
    auto* dst = static_cast<std::uint8_t*>(out->pixels);
    constexpr int n = SUPERSAMPLE * SUPERSAMPLE;
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            // Colours weighted by their alpha, so transparent samples do not darken the edge.
            std::uint32_t sum[3] = {0, 0, 0}, alpha = 0;
            for (int sy = 0; sy < SUPERSAMPLE; ++sy) {
                const std::uint8_t* row = in + (y * SUPERSAMPLE + sy) * _surface->pitch;
                for (int sx = 0; sx < SUPERSAMPLE; ++sx) {
                    const std::uint8_t* p = row + (x * SUPERSAMPLE + sx) * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += std::uint32_t(p[c]) * p[3];
                    alpha += p[3];
                }
            }
            std::uint8_t* q = dst + y * out->pitch + x * 4;
            // If 4 of 16 samples are opaque gold and the rest clear, the colour stays pure gold
            // and alpha becomes (1020 + 8) / 16 = 64. A fully clear block would divide by zero, so
            // it gets 0.
            for (int c = 0; c < 3; ++c)
                q[c] = alpha ? std::uint8_t((sum[c] + alpha / 2) / alpha) : 0;
            q[3] = std::uint8_t((alpha + n / 2) / n);
        }
    }
    int result = IMG_SavePNG(out, path.c_str());
    // Freed before the result is checked, so a failed write does not leak it.
    SDL_FreeSurface(out);
    if (result != 0) throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}

}  // namespace Art
