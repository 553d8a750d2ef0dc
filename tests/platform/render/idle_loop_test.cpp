// The idle loop: frames whose drawing did not change are counted apart and not painted, and
// the runtime asks the back end to wait only when nothing needs the next frame.
#include <SDL.h>

#include <chrono>
#include <cstdlib>

#include "platform/engine/drawable.h"
#include "platform/engine/routine.h"
#include "platform/render/painter.h"
#include "platform/render/sdl_backend.h"
#include "render_fixture.h"

namespace RenderTests {
namespace {

class Square : public Drawable {
public:
    Color color{200, 0, 0, 255};
    void Draw(Painter& painter) override { painter.FillRect({10, 10, 50, 50}, color); }
};

Routine EveryFrame() {
    for (;;) co_await NextFrame();
}

Routine After(float seconds) {
    co_await Seconds(seconds);
}

class IdleLoopTest : public RuntimeTest {};

TEST_F(IdleLoopTest, OnlyChangedFramesCountAndTheWaitFollowsWhatIsDue) {
    Handle<SceneObject> object = SceneObject::Create("square");
    object->AddComponent<Canvas>();
    Handle<Square> square = object->AddComponent<Square>();
    Frames(2);
    const long changed = runtime->ChangedFrames();
    EXPECT_GE(changed, 1);
    Frames(30);
    EXPECT_EQ(runtime->ChangedFrames(), changed) << "a still screen changes nothing";
    EXPECT_DOUBLE_EQ(runtime->IdleWait(), Runtime::IDLE_WAIT_MAX);
    EXPECT_EQ(backend->DrawnFrames(), 0) << "headless paints only on request";

    square->color = {0, 0, 200, 255};
    Frames(1);
    EXPECT_EQ(runtime->ChangedFrames(), changed + 1);
    EXPECT_DOUBLE_EQ(runtime->IdleWait(), 0) << "a changed frame is followed at once";
    Frames(1);
    EXPECT_GT(runtime->IdleWait(), 0);

    // A routine due soon shortens the wait; one that runs every frame ends it.
    square->StartRoutine(After(0.5f));
    Frames(1);
    EXPECT_NEAR(runtime->IdleWait(), Runtime::IDLE_WAIT_MAX, 1e-9) << "not due yet";
    Frames(9);  // the clock reads 0.45 s since the start: the routine is 0.05 s away
    EXPECT_LT(runtime->IdleWait(), 0.06);
    EXPECT_GT(runtime->IdleWait(), 0);
    RoutineHandle ticking = square->StartRoutine(EveryFrame());
    Frames(1);
    EXPECT_DOUBLE_EQ(runtime->IdleWait(), 0);
    ticking.Stop();
    Frames(1);
    // Input wakes the loop too.
    backend->InjectTap({300, 300});
    Frames(1);
    EXPECT_DOUBLE_EQ(runtime->IdleWait(), 0);
    // A screenshot paints even an unchanged frame.
    TempDir dir;
    backend->RequestScreenshot(dir.File("still.png"));
    Frames(1);
    EXPECT_EQ(backend->DrawnFrames(), 1);
    EXPECT_EQ(runtime->ChangedFrames(), changed + 1);
}

TEST(PainterFingerprintTest, EqualDrawingGivesEqualSumsAndAnyDifferenceShows) {
    auto painter = Painter::Fingerprinting(720, 1280);
    auto draw = [&](Color color, const char* text, float x) {
        painter->BeginFingerprint();
        painter->FillRoundedRect({x, 10, 100, 50}, 12, color);
        painter->DrawText(text, {0, 0, 200, 40}, {});
        painter->PushOpacity(0.5f);
        painter->FillCircle({100, 100}, 20, color);
        painter->PopOpacity();
        return painter->Fingerprint();
    };
    const auto base = draw({1, 2, 3, 255}, "30", 10);
    EXPECT_EQ(draw({1, 2, 3, 255}, "30", 10), base);
    EXPECT_NE(draw({1, 2, 4, 255}, "30", 10), base);
    EXPECT_NE(draw({1, 2, 3, 255}, "29", 10), base);
    EXPECT_NE(draw({1, 2, 3, 255}, "30", 10.5f), base);
}

// The window back end on SDL's dummy driver: idle frames are not painted, and an idle loop
// sleeps in SDL's wait instead of spinning.
TEST(SdlIdleLoopTest, AStillWindowIsPaintedOnceAndItsLoopSleeps) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlBackendOptions options;
    options.windowHeight = 640;
    options.vsync = false;
    Runtime runtime(std::make_unique<SdlBackend>(options));
    Handle<SceneObject> object = SceneObject::Create("square");
    object->AddComponent<Canvas>();
    object->AddComponent<Square>();
    for (int i = 0; i < 3; ++i) runtime.Step();
    const long painted = runtime.PaintedFrames();
    EXPECT_GE(painted, 1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) runtime.Step();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(runtime.PaintedFrames(), painted) << "nothing changed, nothing painted";
    // Five idle frames wait about IDLE_WAIT_MAX each (a lower bound: a busy machine is slower).
    EXPECT_GE(seconds, 4 * Runtime::IDLE_WAIT_MAX);
}

}  // namespace
}  // namespace RenderTests
