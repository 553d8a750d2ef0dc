// Checks the screenshots of vs_computer.script: each one decodes, has the portrait shape and
// shows the board (every square in its wood colour, maybe dimmed or lit) between the two
// avatar tiles; the first shows the start position, the second the lit squares of the
// selected piece, the last the capture's outcome.
//
//   e2e_check_shots DIR     (exit status 0 when every check holds; each failure on stderr)
#include <string>
#include <vector>

#include "board/match_screen.h"
#include "shot_checks.h"

namespace {

using namespace ShotChecks;

constexpr Rgb kCard{0xFB, 0xF4, 0xE6};

// The same colour under the dimming layer shown while the computer moves.
Rgb Dimmed(Rgb c) {
    return Mix(c, {0, 0, 0}, Game::MatchScreenLayout::FADE.a / 255.0f);
}
bool NearOrDimmed(Rgb a, Rgb b, int tolerance) {
    return Near(a, b, tolerance) || Near(a, Dimmed(b), tolerance);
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
            if (!ok) Fail(s, "square " + Square(x, y) + " is not as in the start position");
        }
}

void CheckHighlights(const Shot& s) {
    // The piece on 3,3 can go to 2,4 or 4,4: the three squares are lit.
    for (auto [x, y] : {std::pair{3, 3}, std::pair{2, 4}, std::pair{4, 4}})
        if (!Near(Corner(s, x, y), Lit(kDarkSquare), 12))
            Fail(s, "square " + Square(x, y) + " is not lit");
    if (Near(Corner(s, 5, 3), Lit(kDarkSquare), 12))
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
        if (!LoadPortrait(shot)) continue;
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
