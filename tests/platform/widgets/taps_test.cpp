// Taps on UI elements: the topmost one only, never a non-interactable one, never through a
// scroll view's edge, and the interface before the world.
#include "platform/render/box_collider.h"
#include "platform/render/camera.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"
#include "render_fixture.h"

namespace UiTests {
namespace {

using namespace Engine;
using RenderTests::RuntimeTest;

class TapsTest : public RuntimeTest {
protected:
    TapsTest() { canvas = CreateCanvas("canvas"); }

    Handle<Button> AddButton(const std::string& name, Rect rect, int& taps,
                             Handle<SceneObject> parent = {}) {
        auto object = CreateUiObject(name, parent ? parent : canvas, rect);
        object->AddComponent<Image>();
        auto button = object->AddComponent<Button>();
        button->onClick.AddListener([&taps] { ++taps; });
        return button;
    }

    Handle<SceneObject> canvas;
};

TEST_F(TapsTest, OnlyTheTopmostOfOverlappingButtonsGetsTheTap) {
    int below = 0, above = 0;
    AddButton("below", {100, 100, 200, 100}, below);
    AddButton("above", {150, 120, 200, 100}, above);  // later in the tree: drawn on top
    Tap({200, 150});                                  // both
    Tap({120, 150});                                  // only the lower one
    Tap({500, 500});                                  // none
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(TapsTest, ANonInteractableButtonNeitherFiresNorLetsTheTapThrough) {
    int below = 0, above = 0;
    AddButton("below", {100, 100, 200, 100}, below);
    auto top = AddButton("above", {100, 100, 200, 100}, above);
    top->interactable = false;
    Tap({200, 150});
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0);
    EXPECT_FALSE(top->Click());
    top->interactable = true;
    Tap({200, 150});
    EXPECT_EQ(above, 1);
}

TEST_F(TapsTest, OpacityGroupsDecideWhetherTapsReachOrFallThrough) {
    int below = 0, above = 0;
    AddButton("below", {100, 100, 200, 100}, below);
    auto panel = CreateUiObject("panel", canvas, {0, 0, 720, 400});
    auto group = panel->AddComponent<OpacityGroup>();
    AddButton("above", {100, 100, 200, 100}, above, panel);

    group->interactable = false;  // caught, but not fired
    Tap({200, 150});
    EXPECT_EQ(above + below, 0);

    group->interactable = true;
    group->blocksTaps = false;  // as if the panel were not there
    Tap({200, 150});
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 1);
}

TEST_F(TapsTest, AButtonScrolledOutOfTheViewportIsNotTapped) {
    auto viewObject = CreateUiObject("view", canvas, {100, 100, 300, 200});
    auto view = viewObject->AddComponent<ScrollView>();
    auto content = CreateUiObject("content", viewObject, {0, 0, 300, 600});
    view->content = content;
    int taps = 0;
    AddButton("row", {0, 400, 300, 80}, taps, content);  // below the viewport at the top position
    view->SetVerticalNormalizedPosition(1);
    Tap({200, 520});  // on the row (500..580), below the viewport (100..300)
    EXPECT_EQ(taps, 0);
    view->SetVerticalNormalizedPosition(0);  // scrolled by 400: the row is at 100..180
    Tap({200, 140});
    EXPECT_EQ(taps, 1);
}

TEST_F(TapsTest, TheInterfaceIsTappedBeforeTheWorldBeneathIt) {
    auto cameraObject = SceneObject::Create("camera");
    cameraObject->AddComponent<Camera>()->orthographicSize = 6.4f;
    auto square = SceneObject::Create("square");
    auto box = square->AddComponent<BoxCollider>();
    box->size = {2, 2};
    int world = 0, ui = 0;
    box->onTap.AddListener([&] { ++world; });
    AddButton("button", {310, 590, 100, 100}, ui);
    Tap({360, 640});
    Tap({360 + 80, 640});  // off the button, still on the square
    EXPECT_EQ(ui, 1);
    EXPECT_EQ(world, 1);
}

TEST_F(TapsTest, AnInactiveButtonIsNotTappedAndATapBlockerStopsTaps) {
    int below = 0, hidden = 0;
    AddButton("below", {100, 100, 200, 100}, below);
    auto off = AddButton("hidden", {100, 100, 200, 100}, hidden);
    off->sceneObject().SetActive(false);
    Tap({200, 150});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(hidden, 0);
    CreateUiObject("dimmer", canvas, {0, 0, 720, 1280})->AddComponent<TapBlocker>();
    Tap({200, 150});
    EXPECT_EQ(below, 1);
}

TEST(TapEventTest, ListenersAreRemovedByTokenOrAllAtOnceAndFireInOrder) {
    TapEvent event;
    std::string order;
    int a = event.AddListener([&] { order += "a"; });
    event.AddListener([&] { order += "b"; });
    int c = event.AddListener([&] { order += "c"; });
    event.Invoke();
    EXPECT_EQ(order, "abc");
    EXPECT_TRUE(event.RemoveListener(a));
    EXPECT_FALSE(event.RemoveListener(a));
    EXPECT_FALSE(event.RemoveListener(999));
    event.Invoke();
    EXPECT_EQ(order, "abcbc");
    event.RemoveAllListeners();
    event.Invoke();
    EXPECT_EQ(order, "abcbc");
    EXPECT_EQ(event.Count(), 0u);
    (void)c;
}

TEST(TapEventTest, AListenerThatRemovesAllWhileFiringIsSafeAndTakesEffectNextTime) {
    TapEvent event;
    int first = 0, second = 0;
    event.AddListener([&] {
        ++first;
        event.RemoveAllListeners();
        event.AddListener([&] { ++second; });
    });
    event.AddListener([&] { ++second; });
    event.Invoke();  // fires the snapshot: both of the original listeners
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    event.Invoke();  // now only the one added while firing
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(TapsTest, AButtonFindsTheTextLabelAmongItsChildren) {
    int taps = 0;
    auto button = AddButton("button", {0, 0, 200, 88}, taps);
    EXPECT_FALSE(button->Label());
    auto frame = CreateUiObject("frame", button->SceneObjectHandle(), {0, 0, 200, 88});
    auto label = CreateUiObject("label", frame, {0, 0, 200, 88})->AddComponent<Text>();
    EXPECT_EQ(button->Label(), label);
}

}  // namespace
}  // namespace UiTests
