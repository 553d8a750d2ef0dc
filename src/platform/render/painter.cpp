#include "platform/render/painter.h"

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "shape_raster.h"

namespace Engine {

struct Painter::CachedTexture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t lastUsed = 0;
    std::uint64_t version = 0;
    std::weak_ptr<Sprite> sprite;
};

struct Painter::Caches {
    // Shapes by quarter-pixel box, radius, ring and softness.
    std::map<std::tuple<int, int, int, int, int>, CachedTexture> shapes;
    // Text by content, size, bold, wrap width and wrapped alignment.
    std::map<std::tuple<std::string, int, bool, int, int>, CachedTexture> texts;
    std::map<std::uint64_t, CachedTexture> sprites;

    template <class Map>
    static void Evict(Map& map, std::uint64_t frame, std::uint64_t idleFrames) {
        for (auto it = map.begin(); it != map.end();) {
            if (it->second.lastUsed + idleFrames < frame) {
                SDL_DestroyTexture(it->second.texture);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Texture memory of shapes and texts above `budget` goes, least recently used first,
    // never what this frame drew.
    void KeepWithin(std::size_t budget, std::uint64_t frame) {
        auto bytes = [](const CachedTexture& t) { return std::size_t(t.w) * t.h * 4; };
        std::size_t total = 0;
        for (const auto& [key, t] : shapes) total += bytes(t);
        for (const auto& [key, t] : texts) total += bytes(t);
        while (total > budget) {
            auto oldestShape = shapes.end();
            for (auto it = shapes.begin(); it != shapes.end(); ++it)
                if (oldestShape == shapes.end() ||
                    it->second.lastUsed < oldestShape->second.lastUsed)
                    oldestShape = it;
            auto oldestText = texts.end();
            for (auto it = texts.begin(); it != texts.end(); ++it)
                if (oldestText == texts.end() || it->second.lastUsed < oldestText->second.lastUsed)
                    oldestText = it;
            const bool shapeFirst = oldestShape != shapes.end() &&
                                    (oldestText == texts.end() ||
                                     oldestShape->second.lastUsed <= oldestText->second.lastUsed);
            CachedTexture* victim = shapeFirst                  ? &oldestShape->second
                                    : oldestText != texts.end() ? &oldestText->second
                                                                : nullptr;
            if (!victim || victim->lastUsed + 1 >= frame) return;  // all in use
            total -= bytes(*victim);
            SDL_DestroyTexture(victim->texture);
            if (shapeFirst)
                shapes.erase(oldestShape);
            else
                texts.erase(oldestText);
        }
    }

    template <class Map>
    static void DestroyAll(Map& map) {
        for (auto& [key, cached] : map) SDL_DestroyTexture(cached.texture);
        map.clear();
    }
    ~Caches() {
        DestroyAll(shapes);
        DestroyAll(texts);
        DestroyAll(sprites);
    }
};

namespace {

// Shape and text textures kept for reuse, at most (a few full-screen cards' worth).
constexpr std::size_t kTextureBudgetBytes = 24u << 20;

int Quarter(float v) {
    return int(std::lround(v * 4.0f));
}

SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    return texture;
}

void Tint(SDL_Texture* texture, Color color) {
    SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture, color.a);
}

}  // namespace

Painter::Painter(SDL_Renderer* renderer, int logicalWidth, int logicalHeight)
    : _renderer(renderer),
      _width(logicalWidth),
      _height(logicalHeight),
      _caches(std::make_unique<Caches>()) {
    if (_renderer) SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

Painter::~Painter() = default;

std::unique_ptr<Painter> Painter::Fingerprinting(int logicalWidth, int logicalHeight) {
    auto painter = std::make_unique<Painter>(nullptr, logicalWidth, logicalHeight);
    painter->_fingerprinting = true;
    painter->BeginFingerprint();
    return painter;
}

void Painter::BeginFingerprint() {
    _fingerprint = 1469598103934665603ull;  // FNV-1a offset basis
    _clips.clear();
    _opacity.clear();
    _clipEmpty = false;
}

void Painter::MixBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        _fingerprint ^= bytes[i];
        _fingerprint *= 1099511628211ull;  // FNV-1a prime
    }
}

template <class... T>
void Painter::Mix(const T&... values) {
    (MixBytes(&values, sizeof(values)), ...);
}

Color Painter::Faded(Color color) const {
    color.a = std::uint8_t(std::lround(color.a * std::clamp(Opacity(), 0.0f, 1.0f)));
    return color;
}

void Painter::Clear(Color color) {
    if (_fingerprinting) return Mix('C', color);
    SDL_SetRenderDrawColor(_renderer, color.r, color.g, color.b, color.a);
    SDL_RenderClear(_renderer);
}

void Painter::FillRect(Rect rect, Color color) {
    color = Faded(color);
    if (Clipped() || color.a == 0 || rect.w <= 0 || rect.h <= 0) return;
    if (_fingerprinting) return Mix('R', rect, color);
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(_renderer, color.r, color.g, color.b, color.a);
    SDL_FRect r{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRectF(_renderer, &r);
}

void Painter::DrawRect(Rect rect, Color color, float thickness) {
    float t = std::min({thickness, rect.w * 0.5f, rect.h * 0.5f});
    if (t <= 0) return;
    FillRect({rect.x, rect.y, rect.w, t}, color);
    FillRect({rect.x, rect.y + rect.h - t, rect.w, t}, color);
    FillRect({rect.x, rect.y + t, t, rect.h - 2 * t}, color);
    FillRect({rect.x + rect.w - t, rect.y + t, t, rect.h - 2 * t}, color);
}

void Painter::DrawShape(Rect box, float radius, float ring, float softness, float degrees,
                        Color color) {
    color = Faded(color);
    if (Clipped() || color.a == 0 || box.w <= 0 || box.h <= 0) return;
    if (_fingerprinting) return Mix('S', box, radius, ring, softness, degrees, color);
    ShapeSpec shape{box.w, box.h, radius, ring, softness};
    auto key = std::make_tuple(Quarter(box.w), Quarter(box.h), Quarter(radius), Quarter(ring),
                               Quarter(softness));
    CachedTexture& cached = _caches->shapes[key];
    if (!cached.texture) {
        SDL_Surface* surface = RasterizeShape(shape);
        if (!surface) {
            _caches->shapes.erase(key);
            return;
        }
        cached.w = surface->w;
        cached.h = surface->h;
        cached.texture = MakeTexture(_renderer, surface);
        SDL_FreeSurface(surface);
        if (!cached.texture) {
            _caches->shapes.erase(key);
            return;
        }
    }
    cached.lastUsed = _frame;
    Tint(cached.texture, color);
    // The picture is centred on the box; it keeps its own size, so nothing is resampled.
    SDL_FRect dest{box.x + box.w * 0.5f - cached.w * 0.5f, box.y + box.h * 0.5f - cached.h * 0.5f,
                   float(cached.w), float(cached.h)};
    if (degrees == 0) {
        SDL_RenderCopyF(_renderer, cached.texture, nullptr, &dest);
    } else {
        SDL_RenderCopyExF(_renderer, cached.texture, nullptr, &dest, -degrees, nullptr,
                          SDL_FLIP_NONE);
    }
}

void Painter::FillRoundedRect(Rect rect, float radius, Color color) {
    if (radius <= 0) return FillRect(rect, color);
    DrawShape(rect, radius, 0, 0, 0, color);
}

void Painter::DrawRoundedRect(Rect rect, float radius, Color color, float thickness) {
    if (thickness <= 0) return;
    DrawShape(rect, radius, thickness, 0, 0, color);
}

void Painter::FillSoftShadow(Rect rect, float radius, float softness, Color color) {
    DrawShape(rect, radius, 0, std::max(softness, 0.0f), 0, color);
}

void Painter::FillRoundedRectRotated(Vec2 centre, Vec2 size, float radius, float degrees,
                                     Color color) {
    DrawShape({centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y}, radius, 0, 0,
              degrees, color);
}

void Painter::FillCircle(Vec2 centre, float radius, Color color) {
    if (radius <= 0) return;
    DrawShape({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, radius, 0, 0, 0,
              color);
}

void Painter::DrawCircle(Vec2 centre, float radius, Color color, float thickness) {
    if (radius <= 0 || thickness <= 0) return;
    DrawShape({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, radius, thickness, 0,
              0, color);
}

void Painter::FillDisc(Vec2 centre, float radius, Color fill, Color rim, float rimWidth) {
    rimWidth = std::clamp(rimWidth, 0.0f, radius);
    if (rimWidth <= 0) return FillCircle(centre, radius, fill);
    if (Faded(fill).a == 255 && Faded(rim).a == 255) {
        // Opaque: the fill covers the rim disc, so the two edges leave no seam.
        FillCircle(centre, radius, rim);
    } else {
        // Translucent: a ring, so the rim does not show through the fill.
        DrawCircle(centre, radius, rim, rimWidth + 0.5f);
    }
    FillCircle(centre, radius - rimWidth, fill);
}

void Painter::DrawLine(Vec2 from, Vec2 to, Color color, float thickness) {
    color = Faded(color);
    if (Clipped() || color.a == 0) return;
    if (_fingerprinting) return Mix('L', from, to, color, thickness);
    if (thickness <= 1.0f) {
        aalineRGBA(_renderer, Sint16(std::lround(from.x)), Sint16(std::lround(from.y)),
                   Sint16(std::lround(to.x)), Sint16(std::lround(to.y)), color.r, color.g, color.b,
                   color.a);
    } else {
        thickLineRGBA(_renderer, Sint16(std::lround(from.x)), Sint16(std::lround(from.y)),
                      Sint16(std::lround(to.x)), Sint16(std::lround(to.y)),
                      Uint8(std::clamp(std::lround(thickness), 1L, 255L)), color.r, color.g,
                      color.b, color.a);
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);  // SDL2_gfx changes it
}

void Painter::DrawSprite(const SpritePtr& sprite, Vec2 position, Vec2 size, float degrees,
                         Color tint) {
    tint = Faded(tint);
    if (!sprite || Clipped() || tint.a == 0) return;
    if (_fingerprinting)
        return Mix('P', sprite->Id(), sprite->Version(), position, size, degrees, tint);
    CachedTexture& cached = _caches->sprites[sprite->Id()];
    if (cached.texture && cached.version != sprite->Version()) {
        SDL_DestroyTexture(cached.texture);
        cached.texture = nullptr;
    }
    if (!cached.texture) {
        cached.texture = MakeTexture(_renderer, sprite->Surface());
        if (!cached.texture) {
            _caches->sprites.erase(sprite->Id());
            return;
        }
        cached.version = sprite->Version();
        cached.sprite = sprite;
        cached.w = sprite->Width();
        cached.h = sprite->Height();
    }
    cached.lastUsed = _frame;
    if (size.x == 0 && size.y == 0) size = sprite->Size();
    int flip = SDL_FLIP_NONE;
    if (size.x < 0) flip |= SDL_FLIP_HORIZONTAL;
    if (size.y < 0) flip |= SDL_FLIP_VERTICAL;
    Vec2 extent{std::fabs(size.x), std::fabs(size.y)};
    SDL_FPoint pivot{sprite->pivot.x * extent.x, sprite->pivot.y * extent.y};
    SDL_FRect dest{position.x - pivot.x, position.y - pivot.y, extent.x, extent.y};
    Tint(cached.texture, tint);
    SDL_RenderCopyExF(_renderer, cached.texture, nullptr, &dest, -degrees, &pivot,
                      SDL_RendererFlip(flip));
}

void Painter::DrawSpriteIn(const SpritePtr& sprite, Rect rect, Color tint) {
    if (!sprite) return;
    Vec2 pivotAt{rect.x + sprite->pivot.x * rect.w, rect.y + sprite->pivot.y * rect.h};
    DrawSprite(sprite, pivotAt, {rect.w, rect.h}, 0, tint);
}

Vec2 Painter::DrawText(std::string_view text, Rect box, const TextStyle& style) {
    if (text.empty()) return {};
    if (_fingerprinting) {
        // The drawn size is not worked out here: a caller laying out by it still asks the
        // same of every frame, which is all a fingerprint needs.
        const Color color = Faded(style.color);
        if (Clipped() || color.a == 0) return {};
        MixBytes(text.data(), text.size());
        Mix('T', box, style.size, style.bold, color, style.align, style.verticalAlign,
            style.wrapWidth, style.scale);
        return {};
    }
    TTF_Font* font = Fonts::Get(style.size, style.bold);
    if (!font) return {};
    int wrap = style.wrapWidth > 0 ? std::max(1, int(style.wrapWidth)) : 0;
    int align = style.align == TextAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                  : TTF_WRAPPED_ALIGN_LEFT;
    auto key = std::make_tuple(std::string(text), style.size, style.bold, wrap, wrap ? align : 0);
    CachedTexture& cached = _caches->texts[key];
    if (!cached.texture) {
        const std::string& content = std::get<0>(key);
        SDL_Surface* surface = nullptr;
        if (wrap) {
            TTF_SetFontWrappedAlign(font, align);
            surface =
                TTF_RenderUTF8_Blended_Wrapped(font, content.c_str(), {255, 255, 255, 255}, wrap);
        } else {
            surface = TTF_RenderUTF8_Blended(font, content.c_str(), {255, 255, 255, 255});
        }
        if (surface) {
            cached.w = surface->w;
            cached.h = surface->h;
            cached.texture = MakeTexture(_renderer, surface);
            SDL_FreeSurface(surface);
        }
        if (!cached.texture) {
            _caches->texts.erase(key);
            return {};
        }
    }
    cached.lastUsed = _frame;
    float scale = style.scale > 0 ? style.scale : 1.0f;
    Vec2 size{cached.w * scale, cached.h * scale};
    Color color = Faded(style.color);
    if (Clipped() || color.a == 0) return size;

    float x = box.x, y = box.y;
    if (style.align == TextAlign::Center) x += (box.w - size.x) * 0.5f;
    if (style.align == TextAlign::Right) x += box.w - size.x;
    if (style.verticalAlign == VerticalAlign::Middle) y += (box.h - size.y) * 0.5f;
    if (style.verticalAlign == VerticalAlign::Bottom) y += box.h - size.y;
    Tint(cached.texture, color);
    if (scale == 1.0f) {
        // Whole pixels keep glyphs crisp.
        SDL_Rect dest{int(std::lround(x)), int(std::lround(y)), cached.w, cached.h};
        SDL_RenderCopy(_renderer, cached.texture, nullptr, &dest);
    } else {
        SDL_FRect dest{x, y, size.x, size.y};
        SDL_RenderCopyF(_renderer, cached.texture, nullptr, &dest);
    }
    return size;
}

void Painter::ApplyClip() {
    if (_fingerprinting) {
        _clipEmpty = !_clips.empty() && (_clips.back().w <= 0 || _clips.back().h <= 0);
        if (_clips.empty()) return Mix('c');
        return Mix('c', _clips.back());
    }
    if (_clips.empty()) {
        _clipEmpty = false;
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    Rect c = _clips.back();
    int x0 = int(std::floor(c.x)), y0 = int(std::floor(c.y));
    int x1 = int(std::ceil(c.x + c.w)), y1 = int(std::ceil(c.y + c.h));
    // SDL turns clipping off for an empty rectangle, so an empty clip skips drawing instead.
    _clipEmpty = x1 <= x0 || y1 <= y0;
    if (!_clipEmpty) {
        SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderSetClipRect(_renderer, &r);
    }
}

void Painter::PushClip(Rect rect) {
    if (!_clips.empty()) {
        Rect c = _clips.back();
        float x0 = std::max(c.x, rect.x), y0 = std::max(c.y, rect.y);
        float x1 = std::min(c.x + c.w, rect.x + rect.w), y1 = std::min(c.y + c.h, rect.y + rect.h);
        rect = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    _clips.push_back(rect);
    ApplyClip();
}

void Painter::PopClip() {
    if (!_clips.empty()) _clips.pop_back();
    ApplyClip();
}

std::optional<Rect> Painter::CurrentClip() const {
    if (_clips.empty()) return std::nullopt;
    return _clips.back();
}

void Painter::PushOpacity(float opacity) {
    _opacity.push_back(Opacity() * std::clamp(opacity, 0.0f, 1.0f));
}

void Painter::PopOpacity() {
    if (!_opacity.empty()) _opacity.pop_back();
}

Color Painter::ReadPixel(int x, int y) {
    if (_fingerprinting) return {0, 0, 0, 0};
    SDL_RenderFlush(_renderer);
    std::uint8_t p[4] = {0, 0, 0, 0};
    SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(_renderer, &r, SDL_PIXELFORMAT_RGBA32, p, 4) != 0) return {0, 0, 0, 0};
    return {p[0], p[1], p[2], p[3]};
}

void Painter::EndFrame() {
    if (_fingerprinting) return BeginFingerprint();
    ++_frame;
    // A frame's leftovers (an unbalanced push) must not leak into the next frame.
    _clips.clear();
    _opacity.clear();
    ApplyClip();
    // A panel's show animation rasterises a new card shape every frame; those go soon.
    Caches::Evict(_caches->texts, _frame, 120);
    Caches::Evict(_caches->shapes, _frame, 60);
    _caches->KeepWithin(kTextureBudgetBytes, _frame);
    for (auto it = _caches->sprites.begin(); it != _caches->sprites.end();) {
        if (it->second.sprite.expired() || it->second.lastUsed + 600 < _frame) {
            SDL_DestroyTexture(it->second.texture);
            it = _caches->sprites.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine
