// The camera's mapping, world drawing through it, and taps on world colliders.
#include "platform/render/box_collider.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "render_fixture.h"

namespace RenderTests {
namespace {

class WorldTest : public RuntimeTest {
protected:
    Handle<Camera> MakeCamera(Vec2 at, float size) {
        auto object = SceneObject::Create("camera");
        object->transform().localPosition = {at.x, at.y, 0};
        auto camera = object->AddComponent<Camera>();
        camera->orthographicSize = size;
        return camera;
    }
};

TEST_F(WorldTest, TheCameraMapsWorldToScreenAndBack) {
    Handle<Camera> camera = MakeCamera({1, 2}, 5);
    EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 128);  // 1280 px for 10 units
    struct Case {
        Vec2 world, screen;
    } cases[] = {
        {{1, 2}, {360, 640}},       // the camera's position is the centre
        {{1, 7}, {360, 0}},         // one size up is the top edge
        {{1, -3}, {360, 1280}},     // and down the bottom
        {{2, 2}, {488, 640}},       // x to the right
        {{-1.8125f, 2}, {0, 640}},  // the left edge: 360 px = 2.8125 units
    };
    for (const Case& c : cases) {
        Vec2 s = camera->WorldToScreen(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
        Vec2 w = camera->ScreenToWorld(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-4);
        EXPECT_NEAR(w.y, c.world.y, 1e-4);
    }
    Rect visible = camera->VisibleWorldRect();
    EXPECT_NEAR(visible.h, 10, 1e-5);
    EXPECT_NEAR(visible.w, 10 * 720.0f / 1280.0f, 1e-5);
    EXPECT_NEAR(visible.x, 1 - visible.w / 2, 1e-5);
    EXPECT_NEAR(visible.y, -3, 1e-5);
}

TEST_F(WorldTest, TheMainCameraIsTheFirstEnabledOneStillAlive) {
    EXPECT_FALSE(Camera::Main());
    Handle<Camera> first = MakeCamera({0, 0}, 5);
    Handle<Camera> second = MakeCamera({0, 0}, 3);
    EXPECT_EQ(Camera::Main(), first);
    first->sceneObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), second);
    SceneObject::Destroy(second->SceneObjectHandle());
    Frames(1);
    EXPECT_FALSE(Camera::Main());
    first->sceneObject().SetActive(true);
    EXPECT_EQ(Camera::Main(), first);
}

TEST_F(WorldTest, ShapesAreDrawnWhereTheCameraShowsThem) {
    MakeCamera({0, 0}, 6.4f);  // 100 px per unit
    auto disc = SceneObject::Create("disc");
    disc->transform().localPosition = {1, 2, 0};
    auto look = disc->AddComponent<SpriteRenderer>();
    look->shape = SpriteShape::Disc;
    look->size = {0.8f, 0.8f};
    look->color = {200, 40, 40, 255};
    look->rimColor = {20, 20, 200, 255};
    look->rimWidth = 0.1f;

    auto square = SceneObject::Create("square");
    square->transform().localPosition = {-2, -3, 1};
    square->transform().localScale = {2, 1};
    auto fill = square->AddComponent<SpriteRenderer>();
    fill->shape = SpriteShape::Rect;
    fill->size = {0.5f, 0.5f};
    fill->color = {40, 200, 40, 255};

    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(460, 440), {200, 40, 40, 255}));  // disc centre: (360 + 100, 640 - 200)
    EXPECT_TRUE(Near(Pixel(460, 440 - 35), {20, 20, 200, 255}));  // its rim
    EXPECT_TRUE(Near(Pixel(460 + 45, 440), backend->clearColor));
    // The square is 100 x 50 px after its scale, centred on (160, 940).
    EXPECT_TRUE(Near(Pixel(160 - 45, 940), {40, 200, 40, 255}));
    EXPECT_TRUE(Near(Pixel(160 + 45, 940 + 20), {40, 200, 40, 255}));
    EXPECT_TRUE(Near(Pixel(160, 940 + 30), backend->clearColor));
}

TEST_F(WorldTest, NothingIsDrawnInTheWorldWithoutACamera) {
    auto disc = SceneObject::Create("disc");
    auto look = disc->AddComponent<SpriteRenderer>();
    look->shape = SpriteShape::Disc;
    look->color = {200, 40, 40, 255};
    DrawOneFrame();
    EXPECT_TRUE(Near(Pixel(360, 640), backend->clearColor));
}

TEST_F(WorldTest, ATapReachesTheBoxUnderItAndTheNearestOfTwo) {
    MakeCamera({0, 0}, 6.4f);
    int farTaps = 0, nearTaps = 0;
    auto far = SceneObject::Create("far");
    far->transform().localPosition = {0, 0, 2};
    auto farBox = far->AddComponent<BoxCollider>();
    farBox->size = {2, 2};
    farBox->onTap.AddListener([&] { ++farTaps; });
    auto near = SceneObject::Create("near");
    near->transform().localPosition = {0.5f, 0, 1};
    auto nearBox = near->AddComponent<BoxCollider>();
    nearBox->size = {1, 1};
    nearBox->onTap.AddListener([&] { ++nearTaps; });

    Tap({360 + 50, 640});   // inside both: the nearer one
    Tap({360 - 80, 640});   // only in the far one
    Tap({360, 640 - 150});  // in neither
    EXPECT_EQ(nearTaps, 1);
    EXPECT_EQ(farTaps, 1);
}

TEST_F(WorldTest, ABoxOnATurnedParentIsHitInItsOwnSpace) {
    MakeCamera({0, 0}, 6.4f);
    auto parent = SceneObject::Create("board");
    parent->transform().localRotation = 90;
    auto child = SceneObject::Create("square", parent);
    child->transform().localPosition = {1, 0, 0};  // turned to world (0, 1)
    auto box = child->AddComponent<BoxCollider>();
    box->size = {0.4f, 0.4f};
    int taps = 0;
    box->onTap.AddListener([&] { ++taps; });
    Tap({360 + 100, 640});  // where it would be unturned
    EXPECT_EQ(taps, 0);
    Tap({360, 640 - 100});
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace RenderTests
