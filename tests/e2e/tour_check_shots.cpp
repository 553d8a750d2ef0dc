// Checks the screenshots of app_tour.script: each one decodes, has the portrait shape and
// shows the screen the tour meant to reach. A screen is told apart by a few points of known
// colour (a cream card, an accent button, the gold frame of the selected item, the table
// undimmed or under a dialog's dim layer); the match shots also check every square's wood
// and the pieces the moves of the script put where.
//
//   e2e_check_tour DIR     (exit status 0 when every check holds; each failure on stderr)
#include <functional>
#include <string>
#include <vector>

#include "board/match_screen.h"
#include "platform/render/palette.h"
#include "shot_checks.h"
#include "screens/ui_style.h"

namespace {

using namespace ShotChecks;

constexpr Rgb Of(Engine::Color c) {
    return {c.r, c.g, c.b};
}

namespace P = Engine::Palette;
constexpr Rgb kTable = Of(P::Table), kCard = Of(P::Card), kAccent = Of(P::Accent),
              kGold = Of(P::Gold), kSecondary = Of(Shared::UI::Style::SecondaryFill);
constexpr Rgb kTileFace{0xFF, 0xFB, 0xF2};  // a rule tile not selected (the menu's own tint)
// Under the black 50% layer of a dialog or panel.
Rgb UnderDim(Rgb c) {
    return Mix(c, {0, 0, 0}, P::Dim.a / 255.0f);
}

// One point of known colour on a screen.
struct Probe {
    float x, y;
    Rgb colour;
    const char* what;
};
void CheckProbes(const Shot& s, const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
        const Rgb seen = s.At(p.x, p.y);
        if (!Near(seen, p.colour, 10))
            Fail(s, std::string(p.what) + ": expected " + Hex(p.colour) + " at " +
                        std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ", saw " +
                        Hex(seen));
    }
}

// -- The screens outside the match -------------------------------------------------------------

const std::vector<Probe> kSplash = {
    {20, 20, kTable, "the table green behind the splash"},
    {264, 344, kLightSquare, "a light square of the splash board"},
    {328, 344, kDarkSquare, "a dark square of the splash board"},
    {180, 1048, kGold, "the loading bar"},
    {100, 660, kTable, "bare table where the login card will be"},
};
const std::vector<Probe> kLogin = {
    {20, 20, kTable, "the table green, not dimmed by the busy overlay"},
    {100, 660, kCard, "the login card"},
    {160, 874, kAccent, "the \"Play as guest\" button"},
    {160, 1030, kTable, "bare table under the card: no social button without a provider"},
};
// The menu with nothing over it; `international` says which tile carries the gold frame.
std::vector<Probe> Menu(bool international) {
    return {
        {10, 780, kTable, "the table green, not dimmed"},
        {300, 30, kCard, "the top bar"},
        {40, 290, kCard, "the rules card"},
        {60, 842, kAccent, "the \"Play Online\" button"},
        {60, 960, kSecondary, "the \"Vs Computer\" button"},
        {49, 444, international ? kTileFace : kGold, "the American tile's frame"},
        {209, 444, international ? kGold : kTileFace, "the International tile's frame"},
    };
}
const std::vector<Probe> kDailyReward = {
    {10, 780, UnderDim(kTable), "the menu under the dim layer"},
    {360, 160, kCard, "the daily reward card"},
    {68, 410, kGold, "the frame of day 1, the day that is ready"},
    {520, 380, kSecondary, "the tile of day 3"},
    {420, 1064, kAccent, "the \"Collect\" button"},
    {120, 1064, kSecondary, "the \"Close\" button"},
};
const std::vector<Probe> kStarting = {
    {10, 780, UnderDim(kTable), "the menu under the loading screen's dim layer"},
    {60, 842, UnderDim(kAccent), "the \"Play Online\" button, dimmed"},
    {360, 540, kCard, "the \"Starting the game...\" card"},
};
const std::vector<Probe> kCoinStore = {
    {10, 780, UnderDim(kTable), "the menu under the dim layer"},
    {360, 160, kCard, "the coin store card"},
    {520, 380, kAccent, "the first pack's \"Get\" button"},
    {520, 876, kAccent, "the fifth pack's \"Get\" button"},
    {240, 1064, kAccent, "the \"Close\" button"},
    {120, 1064, kCard, "the card beside \"Close\""},
};
const std::vector<Probe> kStatistics = {
    {10, 780, UnderDim(kTable), "the menu under the dim layer"},
    {360, 540, kCard, "the statistics card"},
    {291, 393, kGold, "the ring of the global rank"},
    {520, 380, kCard, "the card beside the rank"},
    {240, 1014, kAccent, "the \"Close\" button"},
};
const std::vector<Probe> kHelp = {
    {10, 780, UnderDim(kTable), "the menu under the dim layer"},
    {360, 80, kCard, "the help card"},
    {121, 203, kGold, "the frame of the \"INT\" page button"},
    {39, 203, kSecondary, "the \"US\" page button, not selected"},
    {200, 1152, kAccent, "the \"Got it\" button"},
};
const std::vector<Probe> kExitDialog = {
    {100, 440, kCard, "the dialog card"},
    {390, 790, kAccent, "the \"Yes\" button"},
    {120, 790, kSecondary, "the \"No\" button"},
    {520, 380, UnderDim(kLightSquare), "the board's light wood under the dim layer"},
};

// -- The match ---------------------------------------------------------------------------------

// Every square in its wood colour (or lit), both avatar tiles on screen and not dimmed: the
// human's turn with nothing over the board.
void CheckBoard(const Shot& s) {
    int wrong = 0;
    for (int x = 0; x < kSquares; ++x)
        for (int y = 0; y < kSquares; ++y) {
            const Rgb wood = IsDark(x, y) ? kDarkSquare : kLightSquare;
            const Rgb c = Corner(s, x, y);
            if (!Near(c, wood, 12) && !Near(c, Lit(wood), 12)) ++wrong;
        }
    if (wrong > 0) Fail(s, std::to_string(wrong) + " squares do not show their wood colour");
    for (const Engine::Rect& tile :
         {Game::MatchScreenLayout::PLAYER_TILE, Game::MatchScreenLayout::OPPONENT_TILE})
        if (!Near(s.At(tile.x + tile.w * 0.5f, tile.y + 5), kCard, 10))
            Fail(s, "an avatar tile is missing or dimmed");
}

enum class On { Empty, Dark, Light };
void ExpectSquare(const Shot& s, int x, int y, On what) {
    const Rgb c = s.At(CentreX(x), CentreY(y));
    const bool ok = what == On::Dark    ? Near(c, kDarkPiece, 40)
                    : what == On::Light ? Near(c, kLightPiece, 40)
                                        : Near(c, kDarkSquare, 12) || Near(c, Lit(kDarkSquare), 12);
    static const char* const names[] = {"empty", "a dark piece", "a light piece"};
    if (!ok)
        Fail(s,
             "square " + Square(x, y) + " should hold " + names[int(what)] + ", shows " + Hex(c));
}

void CheckStartPosition(const Shot& s) {
    for (int x = 0; x < kSquares; ++x)
        for (int y = 0; y < kSquares; ++y)
            if (IsDark(x, y))
                ExpectSquare(s, x, y, y < 4 ? On::Dark : y > 5 ? On::Light : On::Empty);
}

void CheckHighlights(const Shot& s) {
    // The piece on 3,3 can go to 2,4 or 4,4: the three squares are lit, a neighbour is not.
    for (auto [x, y] : {std::pair{3, 3}, std::pair{2, 4}, std::pair{4, 4}})
        if (!Near(Corner(s, x, y), Lit(kDarkSquare), 12))
            Fail(s, "square " + Square(x, y) + " is not lit");
    if (Near(Corner(s, 5, 3), Lit(kDarkSquare), 12))
        Fail(s, "square 5,3 is lit though the selected piece cannot use it");
}

void CheckReply(const Shot& s) {
    ExpectSquare(s, 3, 3, On::Empty);  // the human's piece left it...
    ExpectSquare(s, 4, 4, On::Dark);   // ...for 4,4
    ExpectSquare(s, 4, 6, On::Empty);  // the computer's answer 4,6-5,5
    ExpectSquare(s, 5, 5, On::Light);
}

void CheckCapture(const Shot& s) {
    ExpectSquare(s, 3, 5, On::Empty);  // the offered piece is gone
    ExpectSquare(s, 2, 6, On::Empty);  // the capturing piece jumped from here
    ExpectSquare(s, 4, 4, On::Light);  // and landed here
    ExpectSquare(s, 5, 5, On::Light);
}

struct Screen {
    const char* name;
    std::vector<Probe> probes;
    std::function<void(const Shot&)> extra;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_check_tour DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const auto board = [](void (*then)(const Shot&)) {
        return [then](const Shot& s) {
            CheckBoard(s);
            then(s);
        };
    };
    const std::vector<Screen> screens = {
        {"01-splash.png", kSplash, {}},
        {"02-login.png", kLogin, {}},
        {"03-menu-daily-reward.png", kDailyReward, {}},
        {"04-menu.png", Menu(false), {}},
        {"05-rule-picked.png", Menu(true), {}},
        {"06-starting.png", kStarting, {}},
        {"07-match.png", {}, board(CheckStartPosition)},
        {"08-highlights.png", {}, board(CheckHighlights)},
        {"09-reply.png", {}, board(CheckReply)},
        {"10-capture.png", {}, board(CheckCapture)},
        {"11-exit-dialog.png", kExitDialog, {}},
        {"12-menu-again.png", Menu(true), {}},
        {"13-coin-store.png", kCoinStore, {}},
        {"14-daily-reward.png", kDailyReward, {}},
        {"15-statistics.png", kStatistics, {}},
        {"16-help.png", kHelp, {}},
        {"17-menu-end.png", Menu(true), {}},
    };
    for (const Screen& screen : screens) {
        Shot shot(dir + "/" + screen.name);
        if (!LoadPortrait(shot)) continue;
        CheckProbes(shot, screen.probes);
        if (screen.extra) screen.extra(shot);
    }
    IMG_Quit();
    SDL_Quit();
    if (failures == 0)
        std::printf("all %zu screenshots show the screens of the tour\n", screens.size());
    return failures == 0 ? 0 : 1;
}
