#pragma once
// Shared by the engine tests: a back end that replays injected input on a fixed clock and
// never draws, a probe component that records its callbacks, and a fixture that owns one
// runtime per test.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/engine/component.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"

namespace EngineTests {

using namespace Engine;

class FakeBackend : public Backend {
public:
    explicit FakeBackend(float dt) : _dt(dt) {}
    std::vector<InputEvent> PollEvents() override { return TakeInjected(); }
    float NextDeltaTime() override { return _dt; }
    // With `drawing` set, hands out a stand-in painter that the test drawables never touch.
    Painter* BeginFrame() override {
        return drawing ? reinterpret_cast<Painter*>(&_standIn) : nullptr;
    }
    void EndFrame() override { ++endedFrames; }
    void RequestScreenshot(const std::string&) override {}
    bool IsHeadless() const override { return true; }

    bool drawing = false;
    int endedFrames = 0;

private:
    float _dt;
    char _standIn = 0;
};

// One line per callback, "name.Callback", into a log shared by all probes of a test.
class Probe : public Component {
public:
    Probe(std::vector<std::string>& log, std::string name) : _log(log), _name(std::move(name)) {}

    std::function<void()> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

protected:
    void Awake() override { Record("Awake", onAwake); }
    void OnEnable() override { Record("OnEnable", onEnable); }
    void Start() override { Record("Start", onStart); }
    void Update() override { Record("Update", onUpdate); }
    void LateUpdate() override { Record("LateUpdate", onLateUpdate); }
    void OnDisable() override { Record("OnDisable", onDisable); }
    void OnDestroy() override { Record("OnDestroy", onDestroy); }

private:
    void Record(const char* what, const std::function<void()>& hook) {
        _log.push_back(_name + "." + what);
        if (hook) hook();
    }
    std::vector<std::string>& _log;
    std::string _name;
};

class EngineTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override {
        Platform::SetLogToStderr(false);
        auto backend = std::make_unique<FakeBackend>(kDt);
        fake = backend.get();
        runtime = std::make_unique<Runtime>(std::move(backend));
    }
    void TearDown() override {
        runtime.reset();
        Platform::SetLogToStderr(true);
    }

    // Runs n frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }

    Handle<Probe> AddProbe(Handle<SceneObject> object, const std::string& name) {
        return object->AddComponent<Probe>(log, name);
    }

    // The log lines recorded since the last call.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    FakeBackend* fake = nullptr;
    std::unique_ptr<Runtime> runtime;
};

using Lines = std::vector<std::string>;

}  // namespace EngineTests
