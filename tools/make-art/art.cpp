/*
 * Paints the pictures as layers of flat shapes, later ones covering earlier ones, so the order of
 * calls is part of each picture. Each public function makes its own Canvas, draws on it and ends
 * with SavePng, so no drawing state passes from one picture to the next. Positions are in final
 * pixels with y growing downwards and angles growing clockwise, which is why 180 to 360 degrees is
 * an upper half. Avatars take their look from the FACES table, while the coin packs are built from
 * shared coin helpers.
 */
#include "art.h"

#include <cmath>
#include <random>

#include "canvas.h"

namespace Art {
namespace {

const Rgba INK = Rgba::Hex(0x2B2118);  // the game's dark text colour
const Rgba GOLD = Rgba::Hex(0xE8B339);
const Rgba GOLD_DARK = Rgba::Hex(0xA8791A);
const Rgba GOLD_LIGHT = Rgba::Hex(0xF7D774);
const Rgba WHITE = Rgba::Hex(0xFFFFFF);

// A new style needs a case in HairOverHead, or its head comes out bald. Long, Bun and Curly also
// have a layer in HairBehindHead, and Beard gets its lower part in DrawAvatar.
enum class Hair { Short, Long, Bun, Curly, Beard, Spiky, SidePart, Beanie };

// hair also colours the brows, a shade darker; for Beanie that is its only use, as the hat takes
// its shades from shirt.
struct Face {
    Rgba background, skin, hair, shirt;
    Hair hair_style;
    bool glasses;
};

// Badge colours are spread round the colour wheel so eight players are told apart at a glance.
const Face FACES[AVATAR_COUNT] = {
    {Rgba::Hex(0x3B82C4), Rgba::Hex(0xF2C9A0), Rgba::Hex(0x5A3A22), Rgba::Hex(0xF2F2F2),
     Hair::Short, false},
    {Rgba::Hex(0xD9622B), Rgba::Hex(0x8D5A3B), Rgba::Hex(0x1E1612), Rgba::Hex(0x2F6E4A), Hair::Long,
     false},
    {Rgba::Hex(0x2E9E6A), Rgba::Hex(0xE8B48A), Rgba::Hex(0xB5452A), Rgba::Hex(0x3B4A8C), Hair::Bun,
     true},
    {Rgba::Hex(0x8A4FBF), Rgba::Hex(0x6B4230), Rgba::Hex(0x141010), Rgba::Hex(0xE8B339),
     Hair::Curly, false},
    {Rgba::Hex(0xE8B339), Rgba::Hex(0xF5D3B3), Rgba::Hex(0x8A8A8A), Rgba::Hex(0x7A2E3A),
     Hair::Beard, true},
    {Rgba::Hex(0xC2397A), Rgba::Hex(0xD9A47A), Rgba::Hex(0xE0B84A), Rgba::Hex(0x1F4D3A),
     Hair::Spiky, false},
    {Rgba::Hex(0x2A9DB0), Rgba::Hex(0xC68E63), Rgba::Hex(0x3A2A1E), Rgba::Hex(0xD9622B),
     Hair::SidePart, true},
    {Rgba::Hex(0x5E6B2E), Rgba::Hex(0xF0C4A4), Rgba::Hex(0x6B3B1E), Rgba::Hex(0x3B82C4),
     Hair::Beanie, false},
};

// Both ends are included, so 12 steps give 13 points; steps divides and must be above zero. toDeg
// may pass 360: 160 to 380 runs from lower left over the top to lower right.
std::vector<Point> Arc(Point c, float rx, float ry, float fromDeg, float toDeg, int steps) {
    std::vector<Point> points;
    for (int i = 0; i <= steps; ++i) {
        float t = (fromDeg + (toDeg - fromDeg) * float(i) / float(steps)) * float(M_PI) / 180.0f;
        points.push_back({c.x + rx * std::cos(t), c.y + ry * std::sin(t)});
    }
    return points;
}

// Must run before the head is painted, which then covers the middle of these shapes. The bun's
// disc spans y 17 to 71 and the hair cap starts at y 44, so only its upper part shows.
void HairBehindHead(Canvas& canvas, const Face& face) {
    if (face.hair_style == Hair::Long) canvas.RoundedBox({66, 84}, {190, 214}, 40, face.hair);
    if (face.hair_style == Hair::Bun) canvas.Disc({128, 44}, 27, face.hair);
    if (face.hair_style == Hair::Curly) {
        for (Point p : Arc({128, 112}, 64, 70, 160, 380, 12)) canvas.Disc(p, 20, face.hair);
    }
}

void HairOverHead(Canvas& canvas, const Face& face) {
    const Point top{128, 104};
    switch (face.hair_style) {
        case Hair::Short:
        case Hair::Long:
        case Hair::Bun:
            // The half disc spans x 68 to 188, and the two boxes carry those outer edges down to y
            // 124 beside the face.
            canvas.Pie(top, 60, 180, 360, face.hair);
            canvas.Box({68, 100}, {80, 124}, face.hair);
            canvas.Box({176, 100}, {188, 124}, face.hair);
            break;
        case Hair::Curly:
            for (Point p : Arc(top, 52, 38, 185, 355, 7)) canvas.Disc(p, 15, face.hair);
            break;
        case Hair::Beard:
            canvas.Pie(top, 58, 200, 340, face.hair.Shade(0.25f));
            break;
        case Hair::Spiky: {
            // Seven tips, at x 70, 89.3 and on to 185.8, alternate between y 38 and 52 with a
            // valley at y 74 between neighbours. The last tip has no valley after it, hence the i
            // < 6 test. The half disc painted afterwards fills the valleys.
            std::vector<Point> spikes{{68, 108}};
            for (int i = 0; i <= 6; ++i) {
                float x = 70 + float(i) * 19.3f;
                spikes.push_back({x, i % 2 ? 52.0f : 38.0f});
                if (i < 6) spikes.push_back({x + 9.6f, 74});
            }
            spikes.push_back({188, 108});
            canvas.Polygon(spikes, face.hair);
            canvas.Pie(top, 60, 180, 360, face.hair);
            break;
        }
        case Hair::SidePart:
            canvas.Pie(top, 60, 180, 360, face.hair);
            canvas.Polygon({{70, 104}, {96, 62}, {150, 54}, {112, 92}, {84, 112}},
                           face.hair.Shade(0.15f));
            break;
        case Hair::Beanie:
            canvas.Pie({128, 98}, 62, 180, 360, face.shirt.Shade(-0.2f));
            canvas.RoundedBox({62, 86}, {194, 108}, 10, face.shirt.Shade(0.3f));
            canvas.Disc({128, 32}, 13, face.shirt.Shade(0.45f));
            break;
    }
}

}  // namespace

void DrawAvatar(int index, const std::string& path) {
    // The remainder wraps large indexes, so 8 draws the same face as 0. The index must not be
    // negative.
    const Face& face = FACES[index % AVATAR_COUNT];
    Canvas canvas(256, 256);
    canvas.Disc({128, 128}, 128, face.background);
    canvas.Disc({128, 128}, 112, face.background.Shade(0.12f));
    // Shoulders and neck.
    canvas.Ellipse({128, 262}, 96, 64, face.shirt);
    canvas.Box({110, 170}, {146, 210}, face.skin.Shade(-0.12f));
    HairBehindHead(canvas, face);
    // Head and ears.
    canvas.Disc({70, 128}, 12, face.skin.Shade(-0.05f));
    canvas.Disc({186, 128}, 12, face.skin.Shade(-0.05f));
    canvas.Ellipse({128, 126}, 57, 64, face.skin);
    HairOverHead(canvas, face);
    // The beard starts as a block of hair over the lower face; the skin ellipse, y 88 to 152, then
    // cuts the face back out of it and trims the hairline. This has to precede the eyes and mouth,
    // which it would cover.
    if (face.hair_style == Hair::Beard) {
        canvas.Ellipse({128, 164}, 50, 30, face.hair);
        canvas.Box({78, 128}, {178, 164}, face.hair);
        canvas.Ellipse({128, 120}, 50, 32, face.skin);
    }
    // Cheeks, eyes, brows, smile.
    const Rgba blush = Rgba::Hex(0xE85A5A, 70);
    canvas.Disc({92, 150}, 11, blush);
    canvas.Disc({164, 150}, 11, blush);
    for (float x : {106.0f, 150.0f}) {
        canvas.Disc({x, 126}, 7.5f, INK);
        canvas.Disc({x + 2.5f, 123.5f}, 2.5f, WHITE);
        canvas.Polyline(Arc({x, 116}, 11, 5, 200, 340, 8), 3.5f, face.hair.Shade(-0.3f));
    }
    if (face.glasses) {
        // The bridge fills exactly the gap between the rings, from 106 + 16 = 122 to 150 - 16 =
        // 134, so eye positions, ring radius and bridge change together.
        for (float x : {106.0f, 150.0f}) canvas.Ring({x, 126}, 16, 3.5f, INK);
        canvas.Line({122, 124}, {134, 124}, 3.5f, INK);
    }
    // An angle range of 0 to 180 is the lower half, an open smile. At y 154 it still reaches about
    // 19.6 to each side, so the teeth, 18 to each side, stay inside it.
    canvas.Pie({128, 150}, 20, 0, 180, Rgba::Hex(0x8C2F2F));
    canvas.Ellipse({128, 162}, 9, 5, Rgba::Hex(0xE07A7A));
    canvas.Box({110, 150}, {146, 154}, WHITE);
    // Comes after the last shape because the shoulders stick out past the round badge near the
    // bottom, and clipping affects only what is already drawn.
    canvas.ClipToCircle({128, 128}, 127.5f);
    canvas.SavePng(path);
}

namespace {

// A coin seen from the front: rim, face, embossed star, shine.
void CoinFace(Canvas& canvas, Point c, float r) {
    canvas.Disc(c, r, GOLD_DARK);
    canvas.Disc(c, r * 0.9f, GOLD);
    canvas.Ring(c, r * 0.72f, r * 0.06f, GOLD_DARK.Shade(0.2f));
    std::vector<Point> star;
    // Ten corners 36 degrees apart, the first at -90, straight up. Even ones lie at 0.55 r and odd
    // ones at 0.24 r: for r = 60 that is 33 and 14.4, a five-pointed star that stays inside the
    // ring.
    for (int i = 0; i < 10; ++i) {
        float angle = (-90.0f + float(i) * 36.0f) * float(M_PI) / 180.0f;
        float radius = (i % 2 ? 0.24f : 0.55f) * r;
        star.push_back({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
    }
    canvas.Polygon(star, GOLD_DARK.Shade(0.1f));
    canvas.Ellipse({c.x - r * 0.35f, c.y - r * 0.42f}, r * 0.28f, r * 0.14f,
                   Rgba{255, 255, 255, 90});
}

// A coin lying flat, seen from a little above: its edge below, the face on top.
void FlatCoin(Canvas& canvas, Point c, float rx) {
    // c is the centre of the top face and the thickness hangs below it: rx = 56 gives ry 21.3 and
    // thickness 12.3. The face is painted last to hide the upper half of the edge.
    float ry = rx * 0.38f, thickness = rx * 0.22f;
    const Rgba edge = GOLD_DARK.Shade(0.1f);
    canvas.Ellipse({c.x, c.y + thickness}, rx, ry, edge);
    canvas.Box({c.x - rx, c.y}, {c.x + rx, c.y + thickness}, edge);
    // The seam under each coin is what makes a stack read as separate coins.
    canvas.Polyline(Arc({c.x, c.y + thickness}, rx - 0.6f, ry, 0, 180, 24), 1.6f,
                    GOLD_DARK.Shade(-0.35f));
    canvas.Ellipse(c, rx, ry, GOLD);
    canvas.Ellipse(c, rx * 0.72f, ry * 0.7f, GOLD_LIGHT);
    canvas.SmoothEllipseOutline(c, rx, ry, GOLD_DARK);
}

void Stack(Canvas& canvas, Point base, float rx, int coins) {
    // Must equal the thickness in FlatCoin, so that each coin's underside rests on the face of the
    // one below. Coins go from the bottom up: with rx = 56, base.y = 180 and four coins, the top
    // face is centred near y 143.
    float step = rx * 0.22f;
    for (int i = 0; i < coins; ++i) FlatCoin(canvas, {base.x, base.y - float(i) * step}, rx);
}

void Sparkle(Canvas& canvas, Point c, float r) {
    canvas.Polygon({{c.x, c.y - r},
                    {c.x + r * 0.22f, c.y - r * 0.22f},
                    {c.x + r, c.y},
                    {c.x + r * 0.22f, c.y + r * 0.22f},
                    {c.x, c.y + r},
                    {c.x - r * 0.22f, c.y + r * 0.22f},
                    {c.x - r, c.y},
                    {c.x - r * 0.22f, c.y - r * 0.22f}},
                   Rgba::Hex(0xFFF6D0));
}

void Pouch(Canvas& canvas) {
    const Rgba cloth = Rgba::Hex(0x9C5B2E);
    canvas.Ellipse({128, 168}, 78, 66, cloth);
    canvas.Polygon({{92, 110}, {164, 110}, {150, 82}, {106, 82}}, cloth);
    canvas.Ellipse({128, 80}, 36, 14, cloth.Shade(0.15f));
    canvas.Box({96, 100}, {160, 112}, Rgba::Hex(0xD9622B));
    CoinFace(canvas, {128, 170}, 34);
    canvas.Ellipse({96, 142}, 14, 30, Rgba{255, 255, 255, 40});
}

void Chest(Canvas& canvas) {
    const Rgba wood = Rgba::Hex(0x7A4A26);
    for (Point p :
         {Point{88, 92}, Point{128, 84}, Point{168, 92}, Point{108, 76}, Point{150, 76}}) {
        Stack(canvas, p, 26, 3);
    }
    canvas.RoundedBox({40, 112}, {216, 222}, 14, wood);
    canvas.Box({40, 112}, {216, 136}, wood.Shade(0.15f));
    for (float x : {64.0f, 184.0f}) canvas.Box({x - 8, 112}, {x + 8, 222}, GOLD_DARK);
    // This band straddles y 136, where the lighter lid meets the body, and the lock plate starts
    // right where the band ends.
    canvas.Box({40, 132}, {216, 140}, GOLD_DARK);
    canvas.RoundedBox({112, 140}, {144, 176}, 6, GOLD);
    canvas.Disc({128, 154}, 5, INK);
}

}  // namespace

void DrawCoin(const std::string& path) {
    Canvas canvas(128, 128);
    CoinFace(canvas, {64, 64}, 60);
    canvas.SavePng(path);
}

void DrawCoinPack(int level, const std::string& path) {
    Canvas canvas(256, 256);
    // Levels 1 to 4 have their own case; 5 and whatever else is passed get the chest.
    switch (level) {
        case 1:
            Stack(canvas, {128, 180}, 56, 4);
            break;
        case 2:
            Stack(canvas, {92, 190}, 46, 4);
            Stack(canvas, {164, 190}, 46, 7);
            break;
        case 3:
            Stack(canvas, {70, 196}, 40, 5);
            Stack(canvas, {186, 196}, 40, 6);
            // The middle stack is painted last and stands 10 lower, so it overlaps both side
            // stacks and appears in front of them.
            Stack(canvas, {128, 206}, 44, 10);
            Sparkle(canvas, {200, 60}, 16);
            break;
        case 4:
            Pouch(canvas);
            Stack(canvas, {200, 220}, 30, 4);
            Sparkle(canvas, {60, 70}, 16);
            break;
        default:
            Chest(canvas);
            Sparkle(canvas, {52, 56}, 18);
            Sparkle(canvas, {206, 44}, 14);
            break;
    }
    canvas.SavePng(path);
}

void DrawCrown(const std::string& path) {
    Canvas canvas(128, 128);
    const std::vector<Point> body{{22, 92}, {14, 40},  {42, 64}, {64, 26},
                                  {86, 64}, {114, 40}, {106, 92}};
    canvas.Polygon(body, GOLD);
    canvas.Polygon({{30, 86}, {24, 56}, {42, 72}, {64, 40}, {64, 86}}, GOLD_LIGHT);
    // The remainder joins the last point back to the first, closing the outline. The tips below
    // repeat the coordinates of body[1], body[3] and body[5], so they have to move with them.
    for (std::size_t i = 0; i < body.size(); ++i) {
        canvas.Line(body[i], body[(i + 1) % body.size()], 3, GOLD_DARK);
    }
    for (Point tip : {Point{14, 40}, Point{64, 26}, Point{114, 40}}) {
        canvas.Disc(tip, 8, GOLD_DARK);
        canvas.Disc(tip, 6, GOLD_LIGHT);
    }
    // A gold box 3 smaller on each side leaves this dark one showing as a border. Together they
    // also hide the crown's bottom outline at y 92.
    canvas.RoundedBox({18, 88}, {110, 108}, 5, GOLD_DARK);
    canvas.RoundedBox({21, 91}, {107, 105}, 4, GOLD);
    canvas.Disc({64, 98}, 6, Rgba::Hex(0xC0283A));
    canvas.Disc({40, 98}, 4.5f, Rgba::Hex(0x2A6FC4));
    canvas.Disc({88, 98}, 4.5f, Rgba::Hex(0x2A6FC4));
    canvas.Disc({62.5f, 96.5f}, 2, Rgba{255, 255, 255, 150});
    canvas.SavePng(path);
}

void DrawAppIcon(const std::string& path) {
    Canvas canvas(256, 256);
    canvas.RoundedBox({8, 8}, {248, 248}, 44, Rgba::Hex(0x1F4D3A));
    // It has the piece's radius but sits 8 lower, so only a crescent under the piece remains
    // visible.
    canvas.Disc({128, 140}, 92, Rgba{0, 0, 0, 70});  // the piece's shadow
    canvas.Disc({128, 132}, 92, Rgba::Hex(0x4A423C));
    canvas.Disc({128, 132}, 80, Rgba::Hex(0x221E1C));
    canvas.Ring({128, 132}, 58, 4, Rgba::Hex(0x4A423C));
    const std::vector<Point> crown{{82, 160},  {74, 104},  {104, 128}, {128, 90},
                                   {152, 128}, {182, 104}, {174, 160}};
    canvas.Polygon(crown, GOLD);
    for (std::size_t i = 0; i < crown.size(); ++i) {
        canvas.Line(crown[i], crown[(i + 1) % crown.size()], 3, GOLD_DARK);
    }
    for (Point tip : {Point{74, 104}, Point{128, 90}, Point{182, 104}})
        canvas.Disc(tip, 7, GOLD_LIGHT);
    canvas.RoundedBox({80, 156}, {176, 172}, 4, GOLD_DARK);
    canvas.SavePng(path);
}

void DrawMarbleSquare(bool dark, const std::string& path) {
    constexpr int size = 128;
    Canvas canvas(size, size);
    const Rgba base = dark ? Rgba::Hex(0x4F5B66) : Rgba::Hex(0xECE7DD);
    const Rgba vein = dark ? Rgba::Hex(0xB8C2CC, 110) : Rgba::Hex(0x8C8C8C, 90);
    canvas.Box({0, 0}, {float(size), float(size)}, base);
    // The seed is fixed for each colour. Clouds and veins draw from this one generator in turn, so
    // adding or removing a single draw changes everything painted after it.
    std::mt19937 random(dark ? 17u : 29u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // Soft clouds first, then a few wandering veins over them.
    for (int i = 0; i < 14; ++i) {
        Rgba cloud = base.Shade((unit(random) - 0.5f) * 0.16f);
        cloud.a = 70;
        canvas.Ellipse({unit(random) * size, unit(random) * size}, 14 + unit(random) * 30,
                       10 + unit(random) * 22, cloud);
    }
    for (int v = 0; v < 4; ++v) {
        Point p{unit(random) * size * 0.3f, unit(random) * size};
        float heading = (unit(random) - 0.5f) * 1.2f;
        std::vector<Point> points{p};
        // Each step moves 6 pixels and turns by at most 0.35 radians either way. A vein normally
        // ends 8 past the right edge, but it can curl back, so the cap of 60 points guarantees
        // that the loop stops.
        while (p.x < size + 8 && points.size() < 60) {
            heading += (unit(random) - 0.5f) * 0.7f;
            p = {p.x + 6 * std::cos(heading), p.y + 6 * std::sin(heading)};
            points.push_back(p);
        }
        canvas.Polyline(points, 0.8f + unit(random) * 1.4f, vein);
    }
    canvas.SavePng(path);
}

}  // namespace Art
