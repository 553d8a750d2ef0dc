#include "shape_raster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine {
namespace {

constexpr int kMaxSide = 4096;

// Distance from p to the edge of a rounded box centred on the origin; negative inside.
float RoundedBoxDistance(float px, float py, float halfW, float halfH, float radius) {
    float qx = std::fabs(px) - (halfW - radius);
    float qy = std::fabs(py) - (halfH - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    float inside = std::min(std::max(qx, qy), 0.0f);
    return outside + inside - radius;
}

float SmoothStep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

int ShapePadding(const ShapeSpec& shape) {
    return int(std::ceil(shape.softness * 0.5f)) + 1;
}

SDL_Surface* RasterizeShape(const ShapeSpec& shape) {
    if (!(shape.width > 0) || !(shape.height > 0)) return nullptr;
    int pad = ShapePadding(shape);
    int w = int(std::ceil(shape.width)) + 2 * pad;
    int h = int(std::ceil(shape.height)) + 2 * pad;
    if (w > kMaxSide || h > kMaxSide) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;

    float halfW = shape.width * 0.5f, halfH = shape.height * 0.5f;
    float radius = std::clamp(shape.radius, 0.0f, std::min(halfW, halfH));
    for (int y = 0; y < h; ++y) {
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < w; ++x) {
            // Sample at the pixel centre, relative to the picture's centre.
            float px = x + 0.5f - w * 0.5f;
            float py = y + 0.5f - h * 0.5f;
            float d = RoundedBoxDistance(px, py, halfW, halfH, radius);
            if (shape.ring > 0) d = std::max(d, -d - shape.ring);
            float coverage = shape.softness > 0 ? 1.0f - SmoothStep(-shape.softness * 0.5f,
                                                                    shape.softness * 0.5f, d)
                                                : std::clamp(0.5f - d, 0.0f, 1.0f);
            std::uint8_t* p = row + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = std::uint8_t(std::lround(coverage * 255.0f));
        }
    }
    return surface;
}

}  // namespace Engine
