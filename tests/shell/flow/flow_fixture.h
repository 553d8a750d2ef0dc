#pragma once
// A headless runtime on a fixed virtual clock, a fresh preference store and realtime client
// per test, and clean class-wide state (GameManager's events and progress) afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../support/clock_backend.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "shell/flow/game_manager.h"

namespace FlowTests {

using FixedClockBackend = TestSupport::ClockBackend;

// A realtime client that can be placed in a room and records what is asked of it.
class FakeRealtimeClient : public Platform::IRealtimeClient {
public:
    bool inRoom = false;
    int leaveCalls = 0;
    std::function<void()> onLeave;
    bool InRoom() const override { return inRoom; }
    bool LeaveRoom() override {
        ++leaveCalls;
        if (onLeave) onLeave();
        const bool was = inRoom;
        inRoom = false;
        return was;
    }
};

class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(nullptr);
        realtime = std::make_shared<FakeRealtimeClient>();
        auto backend = std::make_unique<FixedClockBackend>();
        clock = backend.get();
        runtime = std::make_unique<Engine::Runtime>(std::move(backend));
    }
    void TearDown() override {
        runtime.reset();
        GameManager::SetGameProgress(nullptr);
        GameManager::BeforeSceneLoaded.Clear();
        GameManager::AfterSceneLoaded.Clear();
        GameManager::SceneUnLoaded.Clear();
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }

    // The persistent manager, as the first scene of the app creates it.
    Engine::Handle<GameManager> CreateGameManager() {
        return Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
    }

    static void RegisterEmptyScene(const std::string& name) {
        Engine::SceneManager::Register(name, [] {});
    }

    FixedClockBackend* clock = nullptr;
    std::shared_ptr<FakeRealtimeClient> realtime;
    std::unique_ptr<Engine::Runtime> runtime;
};

}  // namespace FlowTests
