#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"

namespace FlowTests {
namespace {

class GameManagerLifecycle : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        for (const char* name : {"Splash", "MainMenu", "MainScene"}) RegisterEmptyScene(name);
        Engine::SceneManager::Register("NotAScene", [] {});
    }
    // Scene notifications as "Loaded:X" / "Unloaded:X".
    void Listen() {
        GameManager::AfterSceneLoaded.Add(
            [this](Scene s) { seen.push_back("Loaded:" + ToString(s)); });
        GameManager::SceneUnLoaded.Add(
            [this](Scene s) { seen.push_back("Unloaded:" + ToString(s)); });
    }
    void Load(const char* name) {
        Engine::SceneManager::LoadScene(name);
        Frames(1);
    }
    std::vector<std::string> seen;
};

TEST_F(GameManagerLifecycle, TheFirstManagerStaysAcrossScenesAndALaterCopyRemovesItself) {
    Load("Splash");
    auto first = CreateGameManager();
    Load("MainMenu");
    ASSERT_TRUE(first);
    EXPECT_EQ(GameManager::Instance(), first);

    auto copyObject = Engine::SceneObject::Create("GameManager copy");
    copyObject->AddComponent<GameManager>();
    Frames(1);
    EXPECT_FALSE(copyObject);
    EXPECT_EQ(GameManager::Instance(), first);

    // Only the first one answers the engine: each notification arrives once.
    Listen();
    Load("MainScene");
    EXPECT_EQ(seen, (std::vector<std::string>{"Unloaded:MainMenu", "Loaded:MainScene"}));
}

TEST_F(GameManagerLifecycle, SceneNotificationsFollowTheEngineWhileEnabled) {
    auto manager = CreateGameManager();
    Listen();
    Load("Splash");
    Load("MainMenu");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Loaded:Splash", "Unloaded:Splash", "Loaded:MainMenu"}));

    seen.clear();
    manager->SetEnabled(false);
    Load("MainScene");
    EXPECT_TRUE(seen.empty());

    manager->SetEnabled(true);
    Load("MainMenu");
    EXPECT_EQ(seen, (std::vector<std::string>{"Unloaded:MainScene", "Loaded:MainMenu"}));
}

TEST_F(GameManagerLifecycle, ASceneOutsideTheListFailsToParseOnlyWhenSomeoneListens) {
    CreateGameManager();
    {
        Platform::LogCapture log;
        Load("NotAScene");
        Load("MainMenu");
        EXPECT_FALSE(log.Contains("NotAScene")) << "nobody listens, so nothing is parsed";
    }
    Listen();
    Platform::LogCapture log;
    Load("NotAScene");
    EXPECT_EQ(seen, (std::vector<std::string>{"Unloaded:MainMenu"}));
    EXPECT_TRUE(log.Contains("'NotAScene' was not found in Scene"));
}

}  // namespace
}  // namespace FlowTests
