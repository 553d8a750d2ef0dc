// Checks the screenshots of vs_computer.script: each one decodes, has the portrait shape and
// shows the board (every square in its wood colour, maybe dimmed or lit) between the two
// avatar tiles; the first shows the start position, the second the lit squares of the
// selected piece, the last the capture's outcome.
//
//   e2e_check_shots DIR     (exit status 0 when every check holds; each failure on stderr)
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/constants.h"
#include "board/match_screen.h"

namespace {

struct Rgb {
    int r, g, b;
};

// The first room group's theme ("walnut", assets/BoardThemes.json) and the palette.
constexpr Rgb kDarkSquare{0x8B, 0x5A, 0x2B}, kLightSquare{0xE9, 0xC9, 0x9A};
constexpr Rgb kDarkPiece{0x1E, 0x1A, 0x17}, kLightPiece{0xF4, 0xEC, 0xDC};
constexpr Rgb kHighlight{0x3F, 0xAE, 0x5A};
constexpr float kHighlightAlpha = 0x73 / 255.0f;
constexpr Rgb kCard{0xFB, 0xF4, 0xE6};
constexpr float kBoardUnits = 7.2f;  // the theme's board, in world units
constexpr int kSquares = 10;         // international

Rgb Mix(Rgb under, Rgb over, float a) {
    return {int(std::lround(under.r + (over.r - under.r) * a)),
            int(std::lround(under.g + (over.g - under.g) * a)),
            int(std::lround(under.b + (over.b - under.b) * a))};
}
// The same colour under the dimming layer shown while the computer moves.
Rgb Dimmed(Rgb c) {
    return Mix(c, {0, 0, 0}, Game::MatchScreenLayout::FADE.a / 255.0f);
}

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
bool NearOrDimmed(Rgb a, Rgb b, int tolerance) {
    return Near(a, b, tolerance) || Near(a, Dimmed(b), tolerance);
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
    int Width() const { return _surface->w; }
    int Height() const { return _surface->h; }
    // A logical point of the 720 x 1280 screen (a window may have drawn it smaller).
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

// Square geometry on the 720 x 1280 screen: the camera keeps WORLD_SIZE units across the
// width and looks at the board's centre.
constexpr float kPixelsPerUnit = 720.0f / Constants::WORLD_SIZE;
constexpr float kSquarePx = kBoardUnits / kSquares * kPixelsPerUnit;
constexpr float kLeft = 360.0f - kSquares / 2.0f * kSquarePx;
constexpr float kBottom = 640.0f + kSquares / 2.0f * kSquarePx;

float CentreX(int x) {
    return kLeft + (x + 0.5f) * kSquarePx;
}
float CentreY(int y) {
    return kBottom - (y + 0.5f) * kSquarePx;
}
// A point of the square outside any piece standing on it.
Rgb Corner(const Shot& s, int x, int y) {
    return s.At(CentreX(x) - 0.42f * kSquarePx, CentreY(y) + 0.42f * kSquarePx);
}
Rgb Centre(const Shot& s, int x, int y) {
    return s.At(CentreX(x), CentreY(y));
}
bool IsDark(int x, int y) {
    return (x + y) % 2 == 0;
}

int failures = 0;
void Fail(const Shot& s, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", s.Path().c_str(), what.c_str());
    ++failures;
}

void CheckBoardAndTiles(const Shot& s) {
    int wrong = 0;
    for (int x = 0; x < kSquares; ++x)
        for (int y = 0; y < kSquares; ++y) {
            const Rgb wood = IsDark(x, y) ? kDarkSquare : kLightSquare;
            const Rgb c = Corner(s, x, y);
            const bool lit = Near(c, Mix(wood, kHighlight, kHighlightAlpha), 12);
            if (!NearOrDimmed(c, wood, 12) && !lit) ++wrong;
        }
    // A piece passing over a corner may hide it; a few squares are allowed that.
    if (wrong > 3) Fail(s, std::to_string(wrong) + " squares do not show their wood colour");
    for (const Engine::Rect& tile :
         {Game::MatchScreenLayout::PLAYER_TILE, Game::MatchScreenLayout::OPPONENT_TILE}) {
        const Rgb c = s.At(tile.x + tile.w * 0.5f, tile.y + 5);
        if (!NearOrDimmed(c, kCard, 10)) Fail(s, "an avatar tile is not on screen");
    }
}

void CheckStartPosition(const Shot& s) {
    for (int x = 0; x < kSquares; ++x)
        for (int y = 0; y < kSquares; ++y) {
            if (!IsDark(x, y)) continue;
            const Rgb c = Centre(s, x, y);
            const bool ok = y < 4   ? Near(c, kDarkPiece, 40)
                            : y > 5 ? Near(c, kLightPiece, 40)
                                    : Near(c, kDarkSquare, 12);
            if (!ok)
                Fail(s, "square " + std::to_string(x) + "," + std::to_string(y) +
                            " is not as in the start position");
        }
}

void CheckHighlights(const Shot& s) {
    // The piece on 3,3 can go to 2,4 or 4,4: the three squares are lit.
    for (auto [x, y] : {std::pair{3, 3}, std::pair{2, 4}, std::pair{4, 4}})
        if (!Near(Corner(s, x, y), Mix(kDarkSquare, kHighlight, kHighlightAlpha), 12))
            Fail(s, "square " + std::to_string(x) + "," + std::to_string(y) + " is not lit");
    if (Near(Corner(s, 5, 3), Mix(kDarkSquare, kHighlight, kHighlightAlpha), 12))
        Fail(s, "square 5,3 is lit though the selected piece cannot use it");
}

void CheckCaptureDone(const Shot& s) {
    if (!Near(Centre(s, 3, 5), kDarkSquare, 12)) Fail(s, "the captured piece is still on 3,5");
    if (!Near(Centre(s, 4, 4), kLightPiece, 40)) Fail(s, "the capturing piece is not on 4,4");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_check_shots DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::string> names = {"01-board.png",
                                            "02-highlights.png",
                                            "03-reply.png",
                                            "04-capture-in-flight.png",
                                            "05-captured-piece-flying.png",
                                            "06-after-capture.png"};
    for (const std::string& name : names) {
        Shot shot(dir + "/" + name);
        if (!shot.Loaded()) {
            Fail(shot, std::string("missing or not a picture: ") + IMG_GetError());
            continue;
        }
        if (std::abs(shot.Width() * 1280 - shot.Height() * 720) > 1280 * 2) {
            Fail(shot, "not of the portrait 720 x 1280 shape");
            continue;
        }
        CheckBoardAndTiles(shot);
        if (name == names[0]) CheckStartPosition(shot);
        if (name == names[1]) CheckHighlights(shot);
        if (name == names.back()) CheckCaptureDone(shot);
    }
    IMG_Quit();
    SDL_Quit();
    if (failures == 0) std::printf("all %zu screenshots show the board\n", names.size());
    return failures == 0 ? 0 : 1;
}
