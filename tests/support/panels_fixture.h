#pragma once
// A headless runtime on a fixed virtual clock with a scene canvas, a fresh in-process
// backend set as the game's backend, and helpers to make accounts on it: the local one
// (logged in on this client, the current player) and others on further devices, each with
// a name and statistics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock_backend.h"
#include "account/auth_manager.h"
#include "account/player.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/preference_store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"

namespace PanelTests {

using Engine::Handle;

using FixedClockBackend = TestSupport::ClockBackend;

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(nullptr);
        backend = std::make_shared<Platform::InProcessBackend>();
        Platform::SetGameBackend(backend);
        auto engineBackend = std::make_unique<FixedClockBackend>();
        clock = engineBackend.get();
        runtime = std::make_unique<Engine::Runtime>(std::move(engineBackend));
        Engine::SceneManager::Register("PanelTestScene", [] {});
        Engine::SceneManager::LoadScene("PanelTestScene");
        Frames(1);
        canvas = Engine::CreateCanvas("Canvas");
    }
    void TearDown() override {
        Auth::AuthManager::SetPlayer(nullptr);
        runtime.reset();
        Platform::MainThread().Drain();
        Platform::SetGameBackend(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }

    // Logs this client in as a new device account named `name` with these statistics, and
    // makes it the current player. Returns the player.
    Model::PlayerPtr LogInLocal(const std::string& name, Model::PlayerStatics statics,
                                std::int32_t coins = 1000) {
        std::string id = MakeAccount(*backend, "local-device", name, statics);
        auto player = std::make_shared<Model::Player>();
        player->SetId(id);
        player->SetName(name);
        player->SetPlayerData({coins});
        player->SetPlayerStatics(statics);
        Auth::AuthManager::SetPlayerId(id);
        Auth::AuthManager::SetPlayer(player);
        return player;
    }

    // Another device's account on the same service.
    std::string AddOtherAccount(const std::string& device, const std::string& name,
                                Model::PlayerStatics statics, const std::string& avatar = "") {
        Platform::InProcessBackend other = backend->NewClient();
        return MakeAccount(other, device, name, statics, avatar);
    }

    // Taps the centre of the button as it is on screen now, in the next frame.
    void Tap(const Engine::Handle<Engine::Button>& button) {
        ASSERT_TRUE(button);
        auto rt = button->sceneObject().GetComponent<Engine::RectTransform>();
        const Engine::Rect r = rt->ScreenRect();
        runtime->backend().InjectTap({r.x + r.w / 2, r.y + r.h / 2});
        Frames(1);
    }

    static void Drain() {
        for (int round = 0; round < 100 && Platform::MainThread().Drain() > 0; ++round) {
        }
    }

    FixedClockBackend* clock = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    std::shared_ptr<Platform::InProcessBackend> backend;
    Engine::Handle<Engine::SceneObject> canvas;

private:
    static std::string MakeAccount(Platform::InProcessBackend& client, const std::string& device,
                                   const std::string& name, const Model::PlayerStatics& statics,
                                   const std::string& avatar = "") {
        std::string id;
        client.LoginWithDevice({"DRAUGHTS", device, true},
                               [&id](const Platform::BackendResult<Platform::LoginAnswer>& r) {
                                   if (r.Ok()) id = r.Value.AccountId;
                               });
        Drain();
        EXPECT_FALSE(id.empty());
        client.UpdateDisplayName(name, [](const auto&) {});
        if (!avatar.empty()) client.UpdateAvatarUrl(avatar, [](const auto&) {});
        std::vector<Platform::StatisticUpdate> updates;
        for (const auto& [key, value] : statics.ToDict()) updates.push_back({key, value});
        // The server's ratings, which only a backend keeping the coins on the device takes.
        for (const auto& [rule, value] : statics.Ratings)
            updates.push_back({Model::PlayerStatics::RatingKey(rule), value});
        client.UpdateStatistics(updates, [](const auto&) {});
        Drain();
        return id;
    }
};

}  // namespace PanelTests
