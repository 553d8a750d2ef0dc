#pragma once
// A runtime on a windowless back end with a scripted frame clock, for the tests of the
// scene components (shell, tweens, sound): frames last `frameTime` unless a list of
// durations is queued, and a Hook component runs test code inside a frame's Update.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/clock_backend.h"
#include "platform/engine/backend.h"
#include "platform/engine/component.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"

namespace SceneTests {

using ScriptedClockBackend = TestSupport::ClockBackend;

// Calls `onUpdate` in each Update (from the frame after it was added: Start comes first).
class Hook : public Engine::Component {
public:
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        auto backend = std::make_unique<ScriptedClockBackend>();
        clock = backend.get();
        runtime = std::make_unique<Engine::Runtime>(std::move(backend));
    }
    void TearDown() override {
        runtime.reset();
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }

    // Runs `action` once, inside the Update of the next frame (which this call runs).
    void InNextFrame(std::function<void()> action) {
        auto object = Engine::SceneObject::Create("hook");
        auto hook = object->AddComponent<Hook>();
        hook->onUpdate = [action = std::move(action), object] {
            action();
            Engine::SceneObject::Destroy(object);
        };
        Frames(1);
    }

    // Registers a scene whose builder runs `build`, for scene-change tests.
    static void RegisterScene(const std::string& name, std::function<void()> build) {
        Engine::SceneManager::Register(name, std::move(build));
    }
    void LoadScene(const std::string& name) {
        Engine::SceneManager::LoadScene(name);
        Frames(1);  // the change happens at the end of the frame
    }

    ScriptedClockBackend* clock = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
};

}  // namespace SceneTests
