#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/services/errors.h"
#include "shell/flow/game_start_up_data.h"

namespace FlowTests {
namespace {

GameStartUpData Match(const std::string& opponent) {
    GameStartUpData data;
    data.MyUnitType = UnitType::White;
    data.OpponentPlayerData.Name = opponent;
    return data;
}

class StartUpRecords : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        for (const char* name : {"MainScene", "PlayerSelection", "MainMenu"})
            RegisterEmptyScene(name);
        manager = CreateGameManager();
    }
    Engine::Handle<GameManager> manager;
};

TEST_F(StartUpRecords, ARecordIsReadOnceThenTheEmptyRecordComes) {
    GameManager::LoadScene(Scene::MainScene, Match("AI"));
    Frames(1);
    const auto first = GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene);
    EXPECT_EQ(first.OpponentPlayerData.Name, "AI");
    EXPECT_EQ(first.MyUnitType, UnitType::White);

    const auto second = GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene);
    EXPECT_EQ(second.OpponentPlayerData.Name, "");
    EXPECT_EQ(second.MyUnitType, UnitType::Black);
    EXPECT_FALSE(second.GameProgress);
    EXPECT_EQ(second.Theme(), nullptr);
}

TEST_F(StartUpRecords, LoadingWithoutDataLeavesTheEarlierRecordInPlace) {
    GameManager::LoadScene(Scene::MainScene, Match("Player 2"));
    GameManager::LoadScene(Scene::MainScene);
    Frames(1);
    EXPECT_EQ(GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene)
                  .OpponentPlayerData.Name,
              "Player 2");
}

TEST_F(StartUpRecords, ANewRecordReplacesTheOldOneAndRecordsStayPerScene) {
    GameManager::LoadScene(Scene::MainScene, Match("first"));
    GameManager::LoadScene(Scene::MainScene, Match("second"));
    PlayerSelectionStartUpData search;
    search.SelectedRoomName = "room-1";
    GameManager::OpenThePlayerSelectionScene(search);
    Frames(1);
    EXPECT_EQ(GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene)
                  .OpponentPlayerData.Name,
              "second");
    EXPECT_EQ(
        GameManager::GetAndRemoveLoadedSceneData<PlayerSelectionStartUpData>(Scene::PlayerSelection)
            .SelectedRoomName,
        "room-1");
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "PlayerSelection");
}

TEST_F(StartUpRecords, ARecordOfAnotherTypeStaysStoredAndTheReadFails) {
    GameManager::LoadScene(Scene::MainScene, Match("AI"));
    EXPECT_THROW(
        GameManager::GetAndRemoveLoadedSceneData<PlayerSelectionStartUpData>(Scene::MainScene),
        InvalidOperationError);
    EXPECT_EQ(GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene)
                  .OpponentPlayerData.Name,
              "AI");
}

TEST_F(StartUpRecords, BeforeSceneLoadedSeesTheSceneAndItsRecordBeforeTheEngineLoads) {
    std::vector<std::string> seen;
    GameManager::BeforeSceneLoaded.Add([&](Scene scene, const std::any& data) {
        const auto* record = std::any_cast<GameStartUpData>(&data);
        seen.push_back(ToString(scene) + ":" + (record ? record->OpponentPlayerData.Name : "none") +
                       ":" + Engine::SceneManager::ActiveScene());
    });
    GameManager::LoadScene(Scene::MainMenu);
    Frames(1);
    GameManager::LoadScene(Scene::MainScene, Match("AI"));
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"MainMenu:none:", "MainScene:AI:MainMenu"}));
}

TEST_F(StartUpRecords, StartTheGameWithoutProgressMakesANewCurrentOneButHandsOnTheRecordAsPassed) {
    GameManager::StartTheGame(Match("AI"));
    Frames(1);
    ASSERT_TRUE(GameManager::GameProgress());
    EXPECT_FALSE(GameManager::GameProgress()->IsTerminated());
    const auto handed = GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene);
    EXPECT_FALSE(handed.GameProgress);
    EXPECT_EQ(handed.OpponentPlayerData.Name, "AI");
    EXPECT_EQ(manager->LastGameStartUpData().OpponentPlayerData.Name, "AI");
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "MainScene");
}

TEST_F(StartUpRecords, StartTheGameWithAProgressMakesThatObjectCurrent) {
    auto data = Match("AI");
    data.GameProgress = std::make_shared<GameProgress>();
    GameManager::StartTheGame(data);
    EXPECT_EQ(GameManager::GameProgress(), data.GameProgress);
    // A restart hands on the finished match's record whole, its progress included.
    GameManager::StartTheGame(data);
    EXPECT_EQ(
        GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene).GameProgress,
        data.GameProgress);
}

TEST_F(FlowTest, WithoutAGameManagerNoRecordCanBeStoredAndNoneIsRead) {
    RegisterEmptyScene("MainScene");
    EXPECT_THROW(GameManager::LoadScene(Scene::MainScene, Match("AI")), InvalidOperationError);
    EXPECT_EQ(GameManager::GetAndRemoveLoadedSceneData<GameStartUpData>(Scene::MainScene)
                  .OpponentPlayerData.Name,
              "");
}

TEST_F(FlowTest, AdditiveLoadsAreRefused) {
    RegisterEmptyScene("MainMenu");
    EXPECT_THROW(GameManager::LoadScene(Scene::MainMenu, {}, LoadSceneMode::Additive),
                 InvalidOperationError);
}

TEST(PlayerData, FromARealtimePlayerTakesNicknameAvatarAndHandle) {
    auto player = std::make_shared<Platform::RealtimePlayer>();
    player->NickName = "Ana";
    player->CustomProperties["Avatar"] = "local/3";
    const auto data = GameStartUpData::PlayerData::FromRealtimePlayer(player);
    EXPECT_EQ(data.Name, "Ana");
    EXPECT_EQ(data.AvatarUrl, "local/3");
    EXPECT_EQ(data.RealtimePlayer, player);

    player->CustomProperties.clear();
    EXPECT_EQ(GameStartUpData::PlayerData::FromRealtimePlayer(player).AvatarUrl, "");
    EXPECT_FALSE(GameStartUpData::PlayerData::FromRealtimePlayer(nullptr).RealtimePlayer);
}

}  // namespace
}  // namespace FlowTests
