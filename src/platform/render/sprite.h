#pragma once
// A picture that the game shares by pointer (SpritePtr): pixels in an SDL surface (loaded
// from a PNG or made in code), a pivot and a pixels-per-unit scale for world drawing. The
// GPU texture is made lazily by each Painter that draws it, so a Sprite may be created off
// the main thread (an image download) and outlives any renderer.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/math.h"

struct SDL_Surface;

namespace Engine {

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite {
public:
    // Null (with a warning in the log) when the file cannot be read or decoded.
    static SpritePtr Load(const std::string& pngPath);
    // Takes ownership of the surface (converted to RGBA32 when it is in another format).
    static SpritePtr FromSurface(SDL_Surface* surface, Vec2 pivot = {0.5f, 0.5f});
    // A blank picture filled with one colour; draw into it with SetPixel.
    static SpritePtr Create(int width, int height, Color fill = {0, 0, 0, 0});

    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    int Width() const;
    int Height() const;
    Vec2 Size() const { return {float(Width()), float(Height())}; }  // pixels

    // Where the picture is anchored, 0..1 from its top-left; (0.5, 0.5) is the centre.
    Vec2 pivot{0.5f, 0.5f};
    // World size = pixel size / pixelsPerUnit, when a renderer gives no size of its own.
    float pixelsPerUnit = 100.0f;

    Color GetPixel(int x, int y) const;  // transparent black outside the picture
    void SetPixel(int x, int y, Color color);
    // Writes the picture as PNG; false (with a warning) on failure.
    bool SavePng(const std::string& path) const;

    SDL_Surface* Surface() const { return _surface; }
    // Identity and edit counter: painters rebuild their texture when the version moves.
    std::uint64_t Id() const { return _id; }
    std::uint64_t Version() const { return _version; }

private:
    explicit Sprite(SDL_Surface* surface);
    SDL_Surface* _surface = nullptr;
    std::uint64_t _id = 0;
    std::uint64_t _version = 0;
};

}  // namespace Engine
