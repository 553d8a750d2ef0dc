#include "platform/render/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>

#include "platform/services/log.h"

namespace Engine {
namespace {

std::atomic<std::uint64_t> g_nextId{1};

SDL_Surface* ToRgba(SDL_Surface* surface) {
    if (!surface || surface->format->format == SDL_PIXELFORMAT_RGBA32) return surface;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    return converted;
}

}  // namespace

Sprite::Sprite(SDL_Surface* surface) : _surface(surface), _id(g_nextId++) {}

Sprite::~Sprite() {
    SDL_FreeSurface(_surface);
}

SpritePtr Sprite::Load(const std::string& pngPath) {
    SDL_Surface* loaded = IMG_Load(pngPath.c_str());
    if (!loaded) {
        Platform::LogWarning("Cannot load picture " + pngPath + ": " + IMG_GetError());
        return nullptr;
    }
    return FromSurface(loaded);
}

SpritePtr Sprite::FromSurface(SDL_Surface* surface, Vec2 pivot) {
    surface = ToRgba(surface);
    if (!surface) return nullptr;
    SpritePtr sprite(new Sprite(surface));
    sprite->pivot = pivot;
    return sprite;
}

SpritePtr Sprite::Create(int width, int height, Color fill) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, fill.r, fill.g, fill.b, fill.a));
    return SpritePtr(new Sprite(surface));
}

int Sprite::Width() const {
    return _surface->w;
}
int Sprite::Height() const {
    return _surface->h;
}

Color Sprite::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const std::uint8_t*>(_surface->pixels) + y * _surface->pitch;
    const std::uint8_t* p = row + x * 4;  // RGBA32 is r, g, b, a in memory order
    return {p[0], p[1], p[2], p[3]};
}

void Sprite::SetPixel(int x, int y, Color color) {
    if (x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return;
    auto* row = static_cast<std::uint8_t*>(_surface->pixels) + y * _surface->pitch;
    std::uint8_t* p = row + x * 4;
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
    ++_version;
}

bool Sprite::SavePng(const std::string& path) const {
    if (IMG_SavePNG(_surface, path.c_str()) != 0) {
        Platform::LogWarning("Cannot write picture " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace Engine
