// List layouts, scroll positions, slider values and rectangles in the parent.
#include <cmath>
#include <limits>

#include "platform/widgets/list_layout.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/slider.h"
#include "render_fixture.h"

namespace UiTests {
namespace {

using namespace Engine;
using RenderTests::RuntimeTest;

class LayoutTest : public RuntimeTest {
protected:
    LayoutTest() { canvas = CreateCanvas("canvas"); }
    Handle<RectTransform> Child(Handle<SceneObject> parent, Vec2 size,
                                const std::string& name = "child") {
        return CreateUiObject(name, parent, {0, 0, size.x, size.y})->GetComponent<RectTransform>();
    }
    Handle<SceneObject> canvas;
};

TEST_F(LayoutTest, ARectInTheParentIsMeasuredFromTheParentsTopLeftWhateverThePivots) {
    auto parent = CreateUiObject("parent", canvas, {100, 200, 300, 400});
    auto child = CreateUiObject("child", parent, {10, 20, 50, 60}, {1, 1});
    Rect onScreen = child->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_EQ(onScreen, (Rect{110, 220, 50, 60}));
    EXPECT_EQ(child->GetComponent<RectTransform>()->RectInParent(), (Rect{10, 20, 50, 60}));
    parent->transform().localScale = {0.5f, 0.5f};  // about the parent's centre (250, 400)
    onScreen = child->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(onScreen.x, 250 - 75 + 5, 1e-4);
    EXPECT_NEAR(onScreen.y, 400 - 100 + 10, 1e-4);
    EXPECT_NEAR(onScreen.w, 25, 1e-4);
}

TEST_F(LayoutTest, AVerticalListStacksActiveChildrenWithSpacingAndPadding) {
    auto list = CreateUiObject("list", canvas, {0, 0, 300, 500});
    auto layout = list->AddComponent<ListLayout>();
    layout->spacing = 10;
    layout->padding = 5;
    auto a = Child(list, {100, 40}, "a");
    auto hidden = Child(list, {100, 1000}, "hidden");
    hidden->sceneObject().SetActive(false);
    auto b = Child(list, {200, 60}, "b");
    auto c = Child(list, {50, 30}, "c");
    layout->Rebuild();
    EXPECT_EQ(a->RectInParent(), (Rect{5, 5, 100, 40}));
    EXPECT_EQ(b->RectInParent(), (Rect{5, 55, 200, 60}));
    EXPECT_EQ(c->RectInParent(), (Rect{5, 125, 50, 30}));

    layout->childAlignment = LayoutAlign::Center;
    layout->Rebuild();
    EXPECT_EQ(b->RectInParent(), (Rect{50, 55, 200, 60}));  // (290 - 200) / 2 + 5
    layout->childAlignment = LayoutAlign::End;
    layout->Rebuild();
    EXPECT_EQ(c->RectInParent(), (Rect{245, 125, 50, 30}));
}

TEST_F(LayoutTest, AHorizontalListRunsLeftToRightAndFitsItsLength) {
    auto list = CreateUiObject("list", canvas, {40, 60, 10, 100});
    auto layout = list->AddComponent<ListLayout>();
    layout->axis = LayoutAxis::Horizontal;
    layout->spacing = 8;
    layout->fitContent = true;
    auto a = Child(list, {100, 100});
    auto b = Child(list, {50, 100});
    layout->Rebuild();
    EXPECT_EQ(a->RectInParent(), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(b->RectInParent(), (Rect{108, 0, 50, 100}));
    // 158 wide now, with its left edge where it was.
    EXPECT_EQ(list->GetComponent<RectTransform>()->RectInParent(), (Rect{40, 60, 158, 100}));
    // Frames lay it out again: a child added later finds its place.
    Child(list, {20, 100});
    Frames(1);
    EXPECT_EQ(list->GetComponent<RectTransform>()->size.x, 186);
}

class ScrollTest : public LayoutTest {
protected:
    ScrollTest() {
        auto viewObject = CreateUiObject("view", canvas, {100, 100, 300, 400});
        view = viewObject->AddComponent<ScrollView>();
        content =
            CreateUiObject("content", viewObject, {0, 0, 300, 1000})->GetComponent<RectTransform>();
        view->content = content->SceneObjectHandle();
    }
    float ContentTop() const { return content->ScreenRect().y; }
    Handle<ScrollView> view;
    Handle<RectTransform> content;
};

TEST_F(ScrollTest, OneShowsTheTopAndZeroTheBottomOfTheContent) {
    EXPECT_FLOAT_EQ(view->ScrollRange(), 600);
    struct Case {
        float position, expectedPosition, contentTop;
    } cases[] = {
        {1, 1, 100},
        {0, 0, 100 - 600},
        {0.5f, 0.5f, 100 - 300},
        {0.25f, 0.25f, 100 - 450},
        {2, 1, 100},
        {-1, 0, 100 - 600},
        {std::numeric_limits<float>::quiet_NaN(), 1, 100},
    };
    for (const Case& c : cases) {
        view->SetVerticalNormalizedPosition(c.position);
        EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), c.expectedPosition) << c.position;
        EXPECT_NEAR(ContentTop(), c.contentTop, 1e-3) << c.position;
    }
    view->SetVerticalNormalizedPosition(1);
    view->ScrollBy(150);
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.75f);
    EXPECT_NEAR(ContentTop(), 100 - 150, 1e-3);
}

TEST_F(ScrollTest, ContentShorterThanTheViewportStaysAtTheTop) {
    content->size.y = 200;
    view->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(view->ScrollRange(), 0);
    EXPECT_NEAR(ContentTop(), 100, 1e-3);
}

TEST_F(ScrollTest, AListAsContentIsLaidOutBeforeItIsPlaced) {
    content->size.y = 0;
    auto layout = content->sceneObject().AddComponent<ListLayout>();
    layout->fitContent = true;
    for (int i = 0; i < 10; ++i) Child(content->SceneObjectHandle(), {300, 100});
    view->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(view->ScrollRange(), 600);
    EXPECT_NEAR(ContentTop(), 100 - 600, 1e-3);
    // The last row sits at the viewport's bottom.
    auto last = content->sceneObject().Children().back()->GetComponent<RectTransform>();
    EXPECT_NEAR(last->ScreenRect().y + 100, 500, 1e-3);
}

TEST(SliderTest, TheValueIsKeptInsideItsRange) {
    struct Case {
        float min, max, set, value, normalized;
    } cases[] = {
        {0, 1, 0.3f, 0.3f, 0.3f},
        {0, 1, -1, 0, 0},
        {0, 1, 2, 1, 1},
        {0, 1, std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {0, 1, std::numeric_limits<float>::infinity(), 1, 1},
        {10, 20, 15, 15, 0.5f},
        {10, 20, 0, 10, 0},
        {5, 5, 7, 5, 0},  // an empty range
    };
    for (const Case& c : cases) {
        Slider slider;
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.Value(), c.value) << c.min << ".." << c.max << " set " << c.set;
        EXPECT_FLOAT_EQ(slider.NormalizedValue(), c.normalized) << c.set;
    }
}

}  // namespace
}  // namespace UiTests
