// The painted flags: a design per variant, told apart by their colours where each design
// is unmistakable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "screens/menu/flag_painter.h"

namespace {

using MainMenu::FlagPainter;

// Where a colour is clearly red, green, blue or white.
enum class Hue { Red, Green, Blue, White, Yellow, Other };

Hue HueAt(const Engine::SpritePtr& flag, float fx, float fy) {
    const Engine::Color c = flag->GetPixel(int(fx * flag->Width()), int(fy * flag->Height()));
    if (c.r > 200 && c.g > 200 && c.b > 200) return Hue::White;
    if (c.r > 200 && c.g > 180 && c.b < 80) return Hue::Yellow;
    if (c.r > 150 && c.g < 90 && c.b < 90) return Hue::Red;
    if (c.g > c.r + 40 && c.g > c.b) return Hue::Green;
    if (c.b > c.r + 40 && c.b >= c.g) return Hue::Blue;
    return Hue::Other;
}

struct Spot {
    float x, y;
    Hue hue;
};

TEST(FlagPainterTest, EachVariantsFlagShowsItsNationalColoursWhereTheyBelong) {
    struct Case {
        const char* id;
        std::vector<Spot> spots;
    };
    const Case cases[] = {
        {"american", {{0.8f, 0.04f, Hue::Red}, {0.8f, 0.12f, Hue::White}, {0.1f, 0.3f, Hue::Blue}}},
        {"international", {{0.1f, 0.5f, Hue::Blue}, {0.5f, 0.5f, Hue::White}}},
        {"canadian", {{0.1f, 0.5f, Hue::Red}, {0.35f, 0.15f, Hue::White}, {0.5f, 0.5f, Hue::Red}}},
        {"brazilian",
         {{0.05f, 0.1f, Hue::Green}, {0.5f, 0.15f, Hue::Yellow}, {0.5f, 0.62f, Hue::Blue}}},
        {"portuguese", {{0.1f, 0.2f, Hue::Green}, {0.8f, 0.5f, Hue::Red}}},
        {"italian", {{0.15f, 0.5f, Hue::Green}, {0.5f, 0.5f, Hue::White}, {0.85f, 0.5f, Hue::Red}}},
        {"english", {{0.1f, 0.15f, Hue::White}, {0.5f, 0.5f, Hue::Red}, {0.5f, 0.1f, Hue::Red}}},
        {"czech", {{0.8f, 0.25f, Hue::White}, {0.8f, 0.75f, Hue::Red}, {0.1f, 0.5f, Hue::Blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(FlagPainter::HasDesign(c.id));
        Engine::SpritePtr flag = FlagPainter::Flag(c.id, true);
        ASSERT_TRUE(flag);
        EXPECT_EQ(flag->Width(), FlagPainter::kWidth);
        EXPECT_EQ(flag->Height(), FlagPainter::kHeight);
        for (const Spot& spot : c.spots)
            EXPECT_EQ(HueAt(flag, spot.x, spot.y), spot.hue) << spot.x << "," << spot.y;
        // Rounded corners: the very corner is transparent.
        EXPECT_EQ(flag->GetPixel(0, 0).a, 0);
    }
}

TEST(FlagPainterTest, RulePictureNamesGiveTheMutedAndTheFullColourFlag) {
    Engine::SpritePtr on = FlagPainter::Picture("flags/italian_on");
    Engine::SpritePtr off = FlagPainter::Picture("flags/italian_off");
    EXPECT_EQ(on, FlagPainter::Flag("italian", true));
    EXPECT_EQ(off, FlagPainter::Flag("italian", false));
    // The muted green is greyer than the full one.
    const Engine::Color full = on->GetPixel(20, 50), muted = off->GetPixel(20, 50);
    EXPECT_LT(std::abs(muted.g - muted.r), std::abs(full.g - full.r));

    // Names the painter does not know still give a picture: the neutral flag.
    for (const char* name : {"flags/klingon_on", "flags/", "nonsense", ""}) {
        SCOPED_TRACE(name);
        Engine::SpritePtr neutral = FlagPainter::Picture(name);
        ASSERT_TRUE(neutral);
        EXPECT_EQ(neutral, FlagPainter::Flag("", true));
    }
    EXPECT_FALSE(FlagPainter::HasDesign("klingon"));
}

}  // namespace
