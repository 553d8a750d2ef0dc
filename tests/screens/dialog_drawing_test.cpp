#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "demo/dialog_demo_scene.h"
#include "platform/engine/runtime.h"
#include "platform/render/headless_backend.h"
#include "platform/render/painter.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "screens/game_scenes.h"

namespace {

bool Near(Engine::Color a, Engine::Color b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The dialog as drawn: the table behind it dimmed to half, the card cream, the primary
// button in the accent colour.
TEST(DialogDrawing, TheAlertCardSitsOnAHalfDimmedTable) {
    Platform::SetLogToStderr(false);
    {
        auto backend = std::make_unique<Engine::HeadlessBackend>();
        Engine::HeadlessBackend& headless = *backend;
        headless.SetDrawEveryFrame(true);
        Engine::Runtime runtime(std::move(backend));
        Engine::SceneManager::Register(Shared::UI::DIALOG_DEMO_SCENE,
                                       Shared::UI::BuildDialogDemoScene);
        Engine::SceneManager::LoadScene("DialogDemo");
        for (int i = 0; i < 40; ++i) runtime.Step();  // past the 0.25 s "Show"

        Engine::Painter& frame = headless.FramePainter();
        const Engine::Color table = Engine::Palette::Table;
        EXPECT_TRUE(
            Near(frame.ReadPixel(10, 1270), {std::uint8_t(table.r / 2), std::uint8_t(table.g / 2),
                                             std::uint8_t(table.b / 2), 255}));
        EXPECT_TRUE(Near(frame.ReadPixel(80, 440), Engine::Palette::Card));
        EXPECT_TRUE(Near(frame.ReadPixel(600, 790), Engine::Palette::Accent));
    }
    Platform::SetLogToStderr(true);
}

}  // namespace
