#pragma once
// The drawing API that Drawables use, in logical pixels (origin top-left, y down) over one
// SDL renderer: rectangles, rounded rectangles, anti-aliased discs and rings, lines,
// sprites, text, clipping and a global opacity. Shapes are coverage textures made on first
// use and tinted, so they stay smooth when the window scales and blend correctly under
// transparency. One Painter per renderer; it owns every texture it made and frees them
// before the renderer goes. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/render/sprite.h"

struct SDL_Renderer;

namespace Engine {

enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    int size = FontSize::Body;
    bool bold = false;
    Color color = Palette::Ink;
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    float wrapWidth = 0;  // > 0: break lines at this width (before scale)
    float scale = 1;      // drawn size multiplier (a panel's show animation); glyphs stay `size`
};

class Painter {
public:
    Painter(SDL_Renderer* renderer, int logicalWidth, int logicalHeight);
    // A painter that draws nothing and only sums up what it was asked to draw, so the frame
    // loop can tell a frame that looks like the last one (and skip painting it) cheaply.
    static std::unique_ptr<Painter> Fingerprinting(int logicalWidth, int logicalHeight);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    int Width() const { return _width; }
    int Height() const { return _height; }
    SDL_Renderer* Renderer() const { return _renderer; }

    // Fills the whole target, ignoring clip and opacity.
    void Clear(Color color);

    void FillRect(Rect rect, Color color);
    void DrawRect(Rect rect, Color color, float thickness = 1);
    void FillRoundedRect(Rect rect, float radius, Color color);
    void DrawRoundedRect(Rect rect, float radius, Color color, float thickness = 2);
    // A blurred rounded rectangle that spreads `softness` pixels beyond `rect`.
    void FillSoftShadow(Rect rect, float radius, float softness, Color color = Palette::Shadow);
    // A rounded rectangle of `size` centred on `centre`, turned counter-clockwise.
    void FillRoundedRectRotated(Vec2 centre, Vec2 size, float radius, float degrees, Color color);

    void FillCircle(Vec2 centre, float radius, Color color);
    void DrawCircle(Vec2 centre, float radius, Color color, float thickness = 2);
    // A disc with a rim of its own colour: the piece shape.
    void FillDisc(Vec2 centre, float radius, Color fill, Color rim, float rimWidth);
    void DrawLine(Vec2 from, Vec2 to, Color color, float thickness = 1);

    // Draws the sprite with its pivot on `position`, `size` pixels big (zero: its own size),
    // turned counter-clockwise about the pivot, its colours multiplied by `tint`.
    void DrawSprite(const SpritePtr& sprite, Vec2 position, Vec2 size = {}, float degrees = 0,
                    Color tint = Palette::White);
    // The sprite stretched over a rectangle.
    void DrawSpriteIn(const SpritePtr& sprite, Rect rect, Color tint = Palette::White);

    // Text aligned inside `box` (a zero-sized box aligns around its corner point).
    // Returns the drawn size.
    Vec2 DrawText(std::string_view text, Rect box, const TextStyle& style);

    // Clipping rectangles nest: each push intersects with the current one.
    void PushClip(Rect rect);
    void PopClip();
    std::optional<Rect> CurrentClip() const;

    // Opacity multipliers nest: everything drawn is multiplied by their product.
    void PushOpacity(float opacity);
    void PopOpacity();
    float Opacity() const { return _opacity.empty() ? 1.0f : _opacity.back(); }

    // Reads one pixel of the target in output pixels (the same as logical pixels unless
    // a window scales them); flushes pending drawing first.
    Color ReadPixel(int x, int y);

    // Called by the back end after a frame: frees textures not used for a while.
    void EndFrame();

    // Fingerprinting painters: starts a new sum, and reads it (equal sums, equal pictures).
    bool IsFingerprinting() const { return _fingerprinting; }
    void BeginFingerprint();
    std::uint64_t Fingerprint() const { return _fingerprint; }

private:
    struct ShapeKey;
    struct CachedTexture;
    struct TextKey;
    struct Caches;

    Color Faded(Color color) const;
    bool Clipped() const { return _clipEmpty; }
    // Draws a shape texture so that its shape box covers `box`, turned about its centre.
    void DrawShape(Rect box, float radius, float ring, float softness, float degrees, Color color);
    void ApplyClip();

    // Mixes raw values into the fingerprint.
    template <class... T>
    void Mix(const T&... values);
    void MixBytes(const void* data, std::size_t size);

    SDL_Renderer* _renderer;
    int _width, _height;
    bool _fingerprinting = false;
    std::uint64_t _fingerprint = 0;
    std::vector<Rect> _clips;
    bool _clipEmpty = false;
    std::vector<float> _opacity;
    std::unique_ptr<Caches> _caches;
    std::uint64_t _frame = 0;
};

}  // namespace Engine
