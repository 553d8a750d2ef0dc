#pragma once
// A headless runtime with a resource manager holding three plain-coloured sample avatars,
// the image loader on a fake HTTP client, and helpers to serve pictures as PNG bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "content/image_task.h"
#include "content/resource_manager.h"
#include "game_data/economy/coin_item.h"
#include "platform/engine/engine_fixture.h"
#include "platform/services/main_thread_queue.h"
#include "shell/dont_destroy_mono.h"
#include "support/fake_http_client.h"

namespace ContentRuntimeTests {

inline Engine::Color Shade(int i) {
    return {std::uint8_t(40 * i + 20), std::uint8_t(200 - 30 * i), 90, 255};
}

// A picture of this size and colour, encoded as a PNG file's bytes.
inline std::string PngBytes(int width, int height, Engine::Color colour) {
    auto sprite = Engine::Sprite::Create(width, height, colour);
    auto path = std::filesystem::temp_directory_path() /
                ("draughts-image-task-" + std::to_string(getpid()) + ".png");
    EXPECT_TRUE(sprite->SavePng(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

inline Platform::HttpResponse PngAnswer(int width, int height, Engine::Color colour) {
    Platform::HttpResponse response;
    response.status = 200;
    response.body = PngBytes(width, height, colour);
    return response;
}

class ContentRuntimeTest : public EngineTests::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ImageTask::ClearCache();
        http = std::make_shared<Platform::FakeHttpClient>();
        ImageTask::SetHttpClient(http);
    }
    void TearDown() override {
        Platform::MainThread().Drain();  // late answers must not reach the next test
        ImageTask::ClearCache();
        ImageTask::SetHttpClient(nullptr);
        EngineTest::TearDown();
    }

    // A resource manager as a scene would hold it: `avatars` pictures and two coin packs.
    Engine::Handle<ResourceManager> AddResourceManager(int avatars = 3) {
        ResourceManager::SceneContent content;
        for (int i = 0; i < avatars; ++i)
            content.sampleAvatars.push_back(Engine::Sprite::Create(2, 2, Shade(i)));
        content.coinsItemsScriptable = std::make_shared<const Model::CoinsItemsScriptable>(
            Model::CoinsItemsScriptable::ItemList{
                std::make_shared<Model::CoinItem>(1, "Handful", 500.0f, "a.png"),
                std::make_shared<Model::CoinItem>(2, "Chest", 5000.0f, "b.png")});
        content.fakePlayerDatas = {{"Ana", "local/1"}, {"Bo", "local/2"}};
        sampleAvatars = content.sampleAvatars;
        auto object = Engine::SceneObject::Create("ResourceManager");
        return object->AddComponent<ResourceManager>(std::move(content));
    }

    // Runs frames until the task is done (at most `limit`).
    void FramesUntilDone(const std::shared_ptr<ImageTask>& task, int limit = 10) {
        for (int i = 0; i < limit && !task->IsDone(); ++i) Frames(1);
    }

    // The host objects of running downloads.
    int ChildHosts() const {
        int count = 0;
        for (const auto& child : DontDestroyMono::Instance()->sceneObject().Children())
            if (child->Name() == "Child" && !child->IsDestroyed()) ++count;
        return count;
    }

    std::shared_ptr<Platform::FakeHttpClient> http;
    std::vector<Engine::SpritePtr> sampleAvatars;
};

}  // namespace ContentRuntimeTests
