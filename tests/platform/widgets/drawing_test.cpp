// UI elements as drawn: cards with rounded corners, faded groups, clipped scroll content,
// labels and progress bars.
#include "platform/widgets/image.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "render_fixture.h"

namespace UiTests {
namespace {

using namespace Engine;
using RenderTests::Near;
using RenderTests::RuntimeTest;

class UiDrawingTest : public RuntimeTest {
protected:
    UiDrawingTest() {
        canvas = CreateCanvas("canvas");
        backend->clearColor = {0, 0, 0, 255};
    }
    Handle<Image> AddImage(Handle<SceneObject> parent, Rect rect, Color color, float radius = 0) {
        auto image = CreateUiObject("image", parent, rect)->AddComponent<Image>();
        image->color = color;
        image->cornerRadius = radius;
        return image;
    }
    Handle<SceneObject> canvas;
};

TEST_F(UiDrawingTest, ACardHasRoundedCornersAndItsColourInside) {
    AddImage(canvas, {100, 100, 300, 200}, Palette::Card, Image::kCardRadius);
    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(250, 200), Palette::Card));
    EXPECT_TRUE(Near(Pixel(100, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(Near(Pixel(100, 200), Palette::Card));
}

TEST_F(UiDrawingTest, NestedOpacityGroupsMultiplyTheAlphaOfEverythingBelow) {
    auto outer = CreateUiObject("outer", canvas, {0, 0, 720, 1280});
    outer->AddComponent<OpacityGroup>()->alpha = 0.5f;
    auto inner = CreateUiObject("inner", outer, {0, 0, 720, 1280});
    inner->AddComponent<OpacityGroup>()->alpha = 0.5f;
    AddImage(outer, {0, 0, 100, 100}, {200, 200, 200, 255});
    AddImage(inner, {200, 0, 100, 100}, {200, 200, 200, 255});
    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(50, 50), {100, 100, 100, 255}, 2));
    EXPECT_TRUE(Near(Pixel(250, 50), {50, 50, 50, 255}, 2));
}

TEST_F(UiDrawingTest, ScrollContentIsClippedToTheViewport) {
    auto viewObject = CreateUiObject("view", canvas, {100, 100, 200, 200});
    auto view = viewObject->AddComponent<ScrollView>();
    auto content = CreateUiObject("content", viewObject, {0, 0, 200, 600});
    view->content = content;
    AddImage(content, {0, 0, 200, 600}, {0, 200, 0, 255});
    view->SetVerticalNormalizedPosition(0.5f);
    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(200, 200), {0, 200, 0, 255}));
    EXPECT_TRUE(Near(Pixel(200, 90), {0, 0, 0, 255}));   // content above the viewport
    EXPECT_TRUE(Near(Pixel(200, 310), {0, 0, 0, 255}));  // and below it
}

TEST_F(UiDrawingTest, AProgressBarFillsInProportionToItsValue) {
    auto bar = CreateUiObject("bar", canvas, {100, 100, 400, 40})->AddComponent<Slider>();
    bar->backgroundColor = {0, 0, 200, 255};
    bar->fillColor = {200, 0, 0, 255};
    bar->SetValue(0.25f);
    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(150, 120), {200, 0, 0, 255}));  // inside the first quarter
    EXPECT_TRUE(Near(Pixel(250, 120), {0, 0, 200, 255}));
    bar->SetValue(0);
    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(130, 120), {0, 0, 200, 255}));
}

TEST_F(UiDrawingTest, ALabelDrawsItsTextInsideItsRectangleAndHiddenOnesDoNot) {
    auto label = CreateUiObject("label", canvas, {100, 100, 300, 60})->AddComponent<Text>();
    label->text = "Draughts";
    label->color = {255, 255, 255, 255};
    auto hidden = CreateUiObject("hidden", canvas, {100, 300, 300, 60});
    hidden->AddComponent<Text>()->text = "Hidden";
    hidden->GetComponent<Text>()->color = {255, 255, 255, 255};
    hidden->SetActive(false);
    DrawOneFrame();
    int inside = 0, outside = 0;
    for (int y = 60; y < 400; y += 2)
        for (int x = 60; x < 440; x += 2) {
            bool lit = Pixel(x, y).r > 128;
            bool in = x >= 100 && x < 400 && y >= 100 && y < 160;
            (in ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace UiTests
