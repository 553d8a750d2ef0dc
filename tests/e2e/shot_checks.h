#pragma once
// What the screenshot checkers share: decoding a PNG, reading a logical point of the 720 x
// 1280 screen, comparing colours, reporting failures, and where the squares of the first room
// group's 10 x 10 board (international) sit on screen.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/constants.h"

namespace ShotChecks {

struct Rgb {
    int r, g, b;
};

// The first room group's theme ("walnut", assets/BoardThemes.json).
constexpr Rgb kDarkSquare{0x8B, 0x5A, 0x2B}, kLightSquare{0xE9, 0xC9, 0x9A};
constexpr Rgb kDarkPiece{0x1E, 0x1A, 0x17}, kLightPiece{0xF4, 0xEC, 0xDC};
constexpr Rgb kHighlight{0x3F, 0xAE, 0x5A};
constexpr float kHighlightAlpha = 0x73 / 255.0f;
constexpr float kBoardUnits = 7.2f;  // the theme's board, in world units
constexpr int kSquares = 10;         // international

inline Rgb Mix(Rgb under, Rgb over, float a) {
    return {int(std::lround(under.r + (over.r - under.r) * a)),
            int(std::lround(under.g + (over.g - under.g) * a)),
            int(std::lround(under.b + (over.b - under.b) * a))};
}
inline Rgb Lit(Rgb wood) {
    return Mix(wood, kHighlight, kHighlightAlpha);
}
inline bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
inline std::string Hex(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
    return text;
}

class Shot {
public:
    explicit Shot(const std::string& path) : _path(path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) return;
        _surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
    }
    ~Shot() {
        if (_surface) SDL_FreeSurface(_surface);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool Loaded() const { return _surface != nullptr; }
    // Of the portrait 720 x 1280 shape (a window may have drawn it smaller).
    bool Portrait() const { return std::abs(_surface->w * 1280 - _surface->h * 720) <= 1280 * 2; }
    // A logical point of the 720 x 1280 screen.
    Rgb At(float x, float y) const {
        const int px = int(x * _surface->w / 720.0f), py = int(y * _surface->h / 1280.0f);
        const auto* p = static_cast<const Uint8*>(_surface->pixels) + py * _surface->pitch + px * 4;
        return {p[0], p[1], p[2]};
    }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
    SDL_Surface* _surface = nullptr;
};

inline int failures = 0;
inline void Fail(const Shot& s, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", s.Path().c_str(), what.c_str());
    ++failures;
}

// Loads a screenshot and checks that it is a picture of the screen's shape; a failure is
// reported and the shot comes back not loaded.
inline bool LoadPortrait(Shot& shot) {
    if (!shot.Loaded()) {
        Fail(shot, std::string("missing or not a picture: ") + IMG_GetError());
        return false;
    }
    if (!shot.Portrait()) {
        Fail(shot, "not of the portrait 720 x 1280 shape");
        return false;
    }
    return true;
}

// Square geometry on the 720 x 1280 screen: the camera keeps WORLD_SIZE units across the
// width and looks at the board's centre.
constexpr float kPixelsPerUnit = 720.0f / Constants::WORLD_SIZE;
constexpr float kSquarePx = kBoardUnits / kSquares * kPixelsPerUnit;
constexpr float kLeft = 360.0f - kSquares / 2.0f * kSquarePx;
constexpr float kBottom = 640.0f + kSquares / 2.0f * kSquarePx;

inline float CentreX(int x) {
    return kLeft + (x + 0.5f) * kSquarePx;
}
inline float CentreY(int y) {
    return kBottom - (y + 0.5f) * kSquarePx;
}
// A point of the square outside any piece standing on it.
inline Rgb Corner(const Shot& s, int x, int y) {
    return s.At(CentreX(x) - 0.42f * kSquarePx, CentreY(y) + 0.42f * kSquarePx);
}
inline Rgb Centre(const Shot& s, int x, int y) {
    return s.At(CentreX(x), CentreY(y));
}
inline bool IsDark(int x, int y) {
    return (x + y) % 2 == 0;
}
inline std::string Square(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace ShotChecks
