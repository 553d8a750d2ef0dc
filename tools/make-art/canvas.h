#pragma once
// A picture being drawn: SDL2's software renderer on an RGBA surface, with SDL2_gfx shapes.
// Everything is drawn at SUPERSAMPLE times the final size and box-filtered down on Save, which
// gives smooth edges even against the transparent background (where SDL2_gfx's own edge
// blending would leave a dark fringe). Coordinates are in final-size pixels.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Renderer;

namespace Art {

struct Rgba {
    std::uint8_t r, g, b, a = 255;
    static Rgba Hex(std::uint32_t rgb, std::uint8_t alpha = 255) {
        return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), alpha};
    }
    // Mixes towards white (amount > 0) or black (amount < 0).
    Rgba Shade(float amount) const;
};

struct Point {
    float x, y;
};

class Canvas {
public:
    static constexpr int SUPERSAMPLE = 4;

    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }

    void Disc(Point centre, float radius, Rgba colour);
    void Ring(Point centre, float radius, float thickness, Rgba colour);
    void Ellipse(Point centre, float rx, float ry, Rgba colour);
    // Sector of a circle; angles in degrees, 0 to the right, growing clockwise (y points down).
    void Pie(Point centre, float radius, float fromDegrees, float toDegrees, Rgba colour);
    void Polygon(const std::vector<Point>& points, Rgba colour);
    void Box(Point topLeft, Point bottomRight, Rgba colour);
    void RoundedBox(Point topLeft, Point bottomRight, float radius, Rgba colour);
    void Line(Point from, Point to, float width, Rgba colour);
    void Polyline(const std::vector<Point>& points, float width, Rgba colour);
    // A thin smooth outline (SDL2_gfx's anti-aliased ellipse); for strokes over filled areas.
    void SmoothEllipseOutline(Point centre, float rx, float ry, Rgba colour);

    // Makes everything outside this circle transparent (badge-shaped pictures).
    void ClipToCircle(Point centre, float radius);

    // Box-filters down to the final size and writes a PNG; throws std::runtime_error on failure.
    void SavePng(const std::string& path) const;

private:
    short S(float v) const;

    int _width, _height;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

}  // namespace Art
