// The painter's shapes, sprites, text, clipping and opacity, read back from the off-screen
// picture of the headless back end.
#include <SDL_image.h>

#include <algorithm>
#include <fstream>

#include "platform/render/fonts.h"
#include "platform/services/log.h"
#include "render_fixture.h"

namespace RenderTests {
namespace {

constexpr Color kBackground{10, 20, 30, 255};
constexpr Color kRed{220, 30, 40, 255};
constexpr Color kBlue{30, 60, 220, 255};

class PainterTest : public ::testing::Test {
protected:
    PainterTest() : backend(1.0f / 60, 200, 200), painter(backend.FramePainter()) {
        painter.Clear(kBackground);
    }
    Color At(int x, int y) { return painter.ReadPixel(x, y); }

    HeadlessBackend backend;
    Painter& painter;
};

TEST_F(PainterTest, ADiscHasItsColourAtTheCentreAndSmoothEdges) {
    painter.FillCircle({100, 100}, 40, kRed);
    EXPECT_TRUE(Near(At(100, 100), kRed));
    EXPECT_TRUE(Near(At(100, 62), kRed));                    // just inside the top
    EXPECT_TRUE(Near(At(100, 145), kBackground));            // just outside the bottom
    EXPECT_TRUE(Near(At(100 + 30, 100 + 30), kBackground));  // outside, diagonally
    // Somewhere on the edge a pixel is a blend of both: the disc is anti-aliased.
    bool blended = false;
    for (int y = 66; y <= 76 && !blended; ++y) {  // the edge crosses x = 128 near y = 71.4
        Color c = At(128, y);
        blended = c.r > kBackground.r + 20 && c.r < kRed.r - 20;
    }
    EXPECT_TRUE(blended);
}

TEST_F(PainterTest, ADiscWithARimShowsTheRimAtItsEdgeAndTheFillInside) {
    painter.FillDisc({100, 100}, 50, kRed, kBlue, 10);
    EXPECT_TRUE(Near(At(100, 100), kRed));
    EXPECT_TRUE(Near(At(100, 100 - 45), kBlue));
    EXPECT_TRUE(Near(At(100, 100 - 35), kRed));
}

TEST_F(PainterTest, ARoundedRectangleLeavesItsCornerPixelsToTheBackground) {
    painter.FillRoundedRect({20, 20, 160, 120}, 24, kRed);
    EXPECT_TRUE(Near(At(20, 20), kBackground));    // top-left corner
    EXPECT_TRUE(Near(At(179, 139), kBackground));  // bottom-right corner
    EXPECT_TRUE(Near(At(100, 80), kRed));
    EXPECT_TRUE(Near(At(20, 80), kRed));   // the middle of the left edge is square
    EXPECT_TRUE(Near(At(100, 20), kRed));  // and of the top edge
    EXPECT_TRUE(Near(At(29, 29), kRed));   // inside the corner's curve
}

TEST_F(PainterTest, AnOutlineLeavesTheInsideUntouched) {
    painter.DrawRoundedRect({20, 20, 160, 160}, 24, kBlue, 4);
    EXPECT_TRUE(Near(At(100, 21), kBlue));
    EXPECT_TRUE(Near(At(100, 100), kBackground));
    painter.DrawRect({10, 10, 20, 20}, kRed, 2);
    EXPECT_TRUE(Near(At(10, 20), kRed));
    EXPECT_TRUE(Near(At(20, 20), kBackground));
}

TEST_F(PainterTest, OpacityMultipliesAndNests) {
    painter.PushOpacity(0.5f);
    painter.FillRect({0, 0, 50, 50}, {255, 255, 255, 255});
    painter.PushOpacity(0.5f);
    EXPECT_FLOAT_EQ(painter.Opacity(), 0.25f);
    painter.FillRect({100, 0, 50, 50}, {255, 255, 255, 255});
    painter.PopOpacity();
    painter.PopOpacity();
    painter.FillRect({0, 100, 50, 50}, {255, 255, 255, 255});
    EXPECT_TRUE(Near(At(10, 10), {133, 138, 143, 255}, 4));  // half way to white
    EXPECT_TRUE(Near(At(110, 10), {71, 79, 86, 255}, 4));    // a quarter
    EXPECT_TRUE(Near(At(10, 110), {255, 255, 255, 255}));
}

TEST_F(PainterTest, ClippingKeepsDrawingInsideAndAnEmptyClipDrawsNothing) {
    painter.PushClip({50, 50, 50, 50});
    painter.FillRect({0, 0, 200, 200}, kRed);
    painter.PushClip({150, 150, 10, 10});  // no overlap with the first: nothing at all
    painter.FillRect({0, 0, 200, 200}, kBlue);
    painter.FillCircle({100, 100}, 90, kBlue);
    painter.PopClip();
    painter.PopClip();
    EXPECT_TRUE(Near(At(75, 75), kRed));
    EXPECT_TRUE(Near(At(40, 40), kBackground));
    EXPECT_TRUE(Near(At(155, 155), kBackground));
    EXPECT_FALSE(painter.CurrentClip().has_value());
}

TEST_F(PainterTest, SpritesAreScaledTintedAndTurnedAboutTheirPivot) {
    // Left half red, right half blue.
    SpritePtr sprite = Sprite::Create(2, 1);
    sprite->SetPixel(0, 0, kRed);
    sprite->SetPixel(1, 0, kBlue);
    painter.DrawSprite(sprite, {100, 100}, {80, 40});
    EXPECT_TRUE(Near(At(70, 100), kRed));
    EXPECT_TRUE(Near(At(130, 100), kBlue));

    // A quarter turn counter-clockwise brings the right half up (y grows downwards).
    painter.Clear(kBackground);
    painter.DrawSprite(sprite, {100, 100}, {80, 40}, 90);
    EXPECT_TRUE(Near(At(100, 70), kBlue));
    EXPECT_TRUE(Near(At(100, 130), kRed));

    // The pivot at the top-left corner puts the picture below and right of the point.
    painter.Clear(kBackground);
    sprite->pivot = {0, 0};
    painter.DrawSprite(sprite, {100, 100}, {80, 40}, 0, {255, 255, 255, 255});
    EXPECT_TRUE(Near(At(110, 110), kRed));
    EXPECT_TRUE(Near(At(90, 90), kBackground));

    // Editing the pixels shows on the next draw; a tint multiplies.
    painter.Clear(kBackground);
    sprite->SetPixel(0, 0, {255, 255, 255, 255});
    painter.DrawSprite(sprite, {100, 100}, {80, 40}, 0, {0, 255, 0, 255});
    EXPECT_TRUE(Near(At(110, 110), {0, 255, 0, 255}));
}

TEST_F(PainterTest, TextIsDrawnInkInsideItsBoxAndAlignedThere) {
    TextStyle style;
    style.size = FontSize::Body;
    style.bold = true;
    style.color = {255, 255, 255, 255};
    style.align = TextAlign::Center;
    style.verticalAlign = VerticalAlign::Middle;
    Vec2 size = painter.DrawText("Draughts", {0, 0, 200, 200}, style);
    ASSERT_GT(size.x, 40);
    ASSERT_GT(size.y, 20);
    EXPECT_EQ(size.x, Fonts::Measure("Draughts", FontSize::Body, true).x);
    int ink = 0, stray = 0;
    for (int y = 0; y < 200; y += 2)
        for (int x = 0; x < 200; x += 2) {
            bool lit = At(x, y).r > 128;
            bool inside =
                std::abs(x - 100) <= size.x / 2 + 1 && std::abs(y - 100) <= size.y / 2 + 1;
            (inside ? ink : stray) += lit;
        }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(stray, 0);
}

TEST_F(PainterTest, WrappedTextIsTallerThanOneLine) {
    Vec2 one = Fonts::Measure("one two three four five six", FontSize::Small, false);
    Vec2 wrapped = Fonts::Measure("one two three four five six", FontSize::Small, false, 120);
    EXPECT_LE(wrapped.x, 120);
    EXPECT_GT(wrapped.y, one.y * 1.5f);
}

TEST(FontsTest, AMissingFontIsReportedOnceAndItsTextIsSkipped) {
    std::string regular = Fonts::RegularPath(), bold = Fonts::BoldPath();
    Platform::SetLogToStderr(false);
    Platform::LogCapture capture;
    Fonts::SetFontPaths("/nonexistent/font.ttf", "/nonexistent/bold.ttf");
    HeadlessBackend backend(1.0f / 60, 100, 100);
    Painter& painter = backend.FramePainter();
    painter.Clear(kBackground);
    Vec2 drawn = painter.DrawText("text", {0, 0, 100, 100}, TextStyle{});
    painter.DrawText("again", {0, 0, 100, 100}, TextStyle{});
    Fonts::SetFontPaths(regular, bold);
    Platform::SetLogToStderr(true);
    EXPECT_EQ(drawn.x, 0);
    EXPECT_EQ(std::count_if(capture.Lines().begin(), capture.Lines().end(),
                            [](const std::string& l) {
                                return l.find("Cannot open font") != std::string::npos;
                            }),
              1);
    EXPECT_TRUE(Near(painter.ReadPixel(50, 50), kBackground));
}

TEST(SpriteTest, APictureSurvivesAPngRoundTrip) {
    TempDir dir;
    SpritePtr sprite = Sprite::Create(3, 2, {1, 2, 3, 255});
    sprite->SetPixel(2, 1, {200, 100, 50, 128});
    ASSERT_TRUE(sprite->SavePng(dir.File("pic.png")));
    SpritePtr loaded = Sprite::Load(dir.File("pic.png"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Width(), 3);
    EXPECT_EQ(loaded->Height(), 2);
    EXPECT_EQ(loaded->GetPixel(0, 0), (Color{1, 2, 3, 255}));
    EXPECT_EQ(loaded->GetPixel(2, 1), (Color{200, 100, 50, 128}));
    EXPECT_EQ(loaded->GetPixel(5, 5), (Color{0, 0, 0, 0}));  // outside reads as transparent
}

TEST(SpriteTest, AFileThatIsNotAPictureLoadsAsNoneWithAWarning) {
    TempDir dir;
    { std::ofstream(dir.File("bad.png")) << "not a picture"; }
    Platform::SetLogToStderr(false);
    Platform::LogCapture capture;
    EXPECT_EQ(Sprite::Load(dir.File("bad.png")), nullptr);
    EXPECT_EQ(Sprite::Load(dir.File("missing.png")), nullptr);
    Platform::SetLogToStderr(true);
    EXPECT_TRUE(capture.Contains("Cannot load picture"));
}

}  // namespace
}  // namespace RenderTests
