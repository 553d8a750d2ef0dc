#pragma once
// A headless runtime on a fixed virtual clock for the shared panels, with helpers to build
// the real panel layouts under a scene canvas and to tap a button where it is on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/clock_backend.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "shell/connectivity_manager.h"
#include "shell/flow/game_manager.h"

namespace DialogTests {

using FixedClockBackend = TestSupport::ClockBackend;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(nullptr);
        auto backend = std::make_unique<FixedClockBackend>();
        clock = backend.get();
        runtime = std::make_unique<Engine::Runtime>(std::move(backend));
        Engine::SceneManager::Register("DialogTestScene", [] {});
        Engine::SceneManager::Register("DialogTestOther", [] {});
        Engine::SceneManager::LoadScene("DialogTestScene");
        Frames(1);
        canvas = Engine::CreateCanvas("Canvas");
    }
    void TearDown() override {
        runtime.reset();
        GameManager::SetGameProgress(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    // Runs frames for about this many seconds of engine time.
    void Seconds(float seconds) { Frames(int(seconds / clock->frameTime + 0.5f)); }

    // Taps the centre of the button as it is on screen now, in the next frame.
    void Tap(const Engine::Handle<Engine::Button>& button) {
        auto rt = button->sceneObject().GetComponent<Engine::RectTransform>();
        const Engine::Rect r = rt->ScreenRect();
        runtime->backend().InjectTap({r.x + r.w / 2, r.y + r.h / 2});
        Frames(1);
    }

    FixedClockBackend* clock = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Handle<Engine::SceneObject> canvas;
};

}  // namespace DialogTests
