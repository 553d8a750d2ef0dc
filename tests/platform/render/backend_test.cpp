// The two back ends: the headless one draws only when asked and writes screenshots; the
// window one turns SDL events into the engine's input.
#include <SDL_image.h>

#include <cstdlib>

#include "platform/render/sdl_backend.h"
#include "platform/services/log.h"
#include "render_fixture.h"

namespace RenderTests {
namespace {

TEST(HeadlessBackendTest, DrawsOnlyWhenAScreenshotIsPendingOrDrawingWasAsked) {
    HeadlessBackend backend(0.02f);
    EXPECT_FLOAT_EQ(backend.NextDeltaTime(), 0.02f);
    EXPECT_EQ(backend.BeginFrame(), nullptr);
    EXPECT_EQ(backend.Frame(), nullptr);  // no picture made at all yet
    backend.SetDrawEveryFrame(true);
    Painter* painter = backend.BeginFrame();
    ASSERT_NE(painter, nullptr);
    backend.EndFrame();
    backend.SetDrawEveryFrame(false);
    EXPECT_EQ(backend.BeginFrame(), nullptr);
    EXPECT_EQ(backend.DrawnFrames(), 1);
}

TEST(HeadlessBackendTest, InjectedInputComesBackInOrderOnce) {
    HeadlessBackend backend;
    backend.InjectTap({10, 20});
    backend.InjectBack();
    auto events = backend.PollEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::Tap);
    EXPECT_EQ(events[0].position, (Vec2{10, 20}));
    EXPECT_EQ(events[1].kind, InputEvent::Kind::Back);
    EXPECT_TRUE(backend.PollEvents().empty());
}

class ScreenshotTest : public RuntimeTest {};

TEST_F(ScreenshotTest, TheNextFrameIsWrittenAsAPngThatDecodes) {
    TempDir dir;
    Frames(2);
    EXPECT_EQ(backend->DrawnFrames(), 0);
    backend->RequestScreenshot(dir.File("shot.png"));
    Frames(2);
    EXPECT_EQ(backend->DrawnFrames(), 1);  // only the frame that was asked for
    ASSERT_EQ(backend->Screenshots().Written().size(), 1u);
    SDL_Surface* picture = IMG_Load(dir.File("shot.png").c_str());
    ASSERT_NE(picture, nullptr) << IMG_GetError();
    EXPECT_EQ(picture->w, 720);
    EXPECT_EQ(picture->h, 1280);
    EXPECT_TRUE(Near(SurfacePixel(picture, 360, 640), backend->clearColor));
    SDL_FreeSurface(picture);
}

TEST_F(ScreenshotTest, AnUnwritablePathIsReportedAsFailed) {
    Platform::SetLogToStderr(false);
    Platform::LogCapture capture;
    backend->RequestScreenshot("/nonexistent-folder/shot.png");
    Frames(1);
    Platform::SetLogToStderr(true);
    EXPECT_TRUE(backend->Screenshots().Written().empty());
    ASSERT_EQ(backend->Screenshots().Failed().size(), 1u);
    EXPECT_TRUE(capture.Contains("Cannot write screenshot /nonexistent-folder/shot.png"));
}

// The window back end on SDL's dummy video driver: no display needed.
class SdlBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    std::unique_ptr<SdlBackend> Open() {
        SdlBackendOptions options;
        options.windowHeight = 640;  // half the logical size: taps must scale back up
        options.vsync = false;
        try {
            return std::make_unique<SdlBackend>(options);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            return nullptr;
        }
    }
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
};

TEST_F(SdlBackendTest, EventsBecomeTapsBackQuitAndOnePauseAndResume) {
    auto backend = Open();
    ASSERT_TRUE(backend);
    backend->PollEvents();  // whatever the window's opening produced
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.windowID = SDL_GetWindowID(backend->Window());
    e.button.x = 100;
    e.button.y = 200;
    Push(e);
    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    Push(e);
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Push(e);
    e.window.event = SDL_WINDOWEVENT_MINIMIZED;  // the same pause: reported once
    Push(e);
    e.window.event = SDL_WINDOWEVENT_RESTORED;
    Push(e);
    e = {};
    e.type = SDL_QUIT;
    Push(e);
    backend->InjectTap({5, 6});

    auto events = backend->PollEvents();
    using K = InputEvent::Kind;
    std::vector<K> kinds;
    for (auto& ev : events) kinds.push_back(ev.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Tap, K::Back, K::Pause, K::Resume, K::Quit, K::Tap}));
    ASSERT_FALSE(events.empty());
    EXPECT_NEAR(events[0].position.x, 200, 1);  // window pixels scaled to logical ones
    EXPECT_NEAR(events[0].position.y, 400, 1);
    EXPECT_EQ(events.back().position, (Vec2{5, 6}));
}

TEST_F(SdlBackendTest, AFrameIsDrawnAndItsScreenshotHasTheWindowShape) {
    auto backend = Open();
    ASSERT_TRUE(backend);
    TempDir dir;
    backend->RequestScreenshot(dir.File("window.png"));
    Painter* painter = backend->BeginFrame();
    ASSERT_NE(painter, nullptr);
    painter->FillRect({0, 0, 360, 1280}, {200, 0, 0, 255});  // the left half of the logical screen
    backend->EndFrame();
    ASSERT_EQ(backend->Screenshots().Written().size(), 1u);
    SDL_Surface* picture = IMG_Load(dir.File("window.png").c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 360);
    EXPECT_EQ(picture->h, 640);
    EXPECT_TRUE(Near(SurfacePixel(picture, 90, 320), {200, 0, 0, 255}));
    EXPECT_TRUE(Near(SurfacePixel(picture, 270, 320), backend->clearColor));
    SDL_FreeSurface(picture);
}

}  // namespace
}  // namespace RenderTests
