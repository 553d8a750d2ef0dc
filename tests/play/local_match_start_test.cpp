// The record of a match on this device, as the main menu and --start-match build it.
#include "level_fixture.h"

namespace LevelTests {
namespace {

TEST(LocalMatchModeTest, OnlyTheTwoModeNamesAreAccepted) {
    EXPECT_EQ(ParseLocalMatchMode("vs-computer"), LocalMatchMode::VsComputer);
    EXPECT_EQ(ParseLocalMatchMode("vs-player"), LocalMatchMode::VsPlayer);
    for (const char* bad : {"", "vs-Computer", "computer", "vs-player ", "online"})
        EXPECT_FALSE(ParseLocalMatchMode(bad)) << '"' << bad << '"';
}

TEST_F(LevelTest, TheRecordNamesTheOpponentOfTheModeInTheFirstRoomGroup) {
    const GameStartUpData computer = MakeLocalStartUpData(LocalMatchMode::VsComputer);
    const GameStartUpData friendly =
        MakeLocalStartUpData(LocalMatchMode::VsPlayer, ::UnitType::White);
    const auto firstGroup = ResourceManager::GameRoomGroupInfos().front();

    EXPECT_FALSE(computer.IsNetworkMode);
    EXPECT_FALSE(computer.VsPlayer);
    EXPECT_EQ(computer.MyUnitType, ::UnitType::Black);
    EXPECT_EQ(computer.OpponentPlayerData.Name, "AI");
    EXPECT_EQ(computer.OpponentPlayerData.AvatarUrl, ResourceManager::SampleAvatarUrls().front());
    EXPECT_FALSE(computer.OpponentPlayerData.RealtimePlayer);
    ASSERT_TRUE(computer.GameRoomGroupInfo);
    EXPECT_EQ(computer.GameRoomGroupInfo->Id(), firstGroup.Id());
    EXPECT_EQ(computer.Rule, nullptr);
    ASSERT_TRUE(computer.GameProgress);
    EXPECT_FALSE(computer.GameProgress->IsTerminated());

    EXPECT_TRUE(friendly.VsPlayer);
    EXPECT_EQ(friendly.MyUnitType, ::UnitType::White);
    EXPECT_EQ(friendly.OpponentPlayerData.Name, "Player 2");
    // Each match has a progress of its own.
    EXPECT_NE(friendly.GameProgress, computer.GameProgress);
}

TEST_F(LevelTest, StartingOnlineTakesHalfTheStakeAndOfflineTakesNothing) {
    const GameStartUpData record = MakeLocalStartUpData(LocalMatchMode::VsComputer);
    const std::int32_t half = record.GameRoomGroupInfo->BetAmount() / 2;
    StartLocalMatch(record, true);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS - half);
    Frames(1);
    ASSERT_TRUE(LevelManager::Instance());
    EXPECT_EQ(GameManager::GameProgress(), record.GameProgress);

    StartLocalMatch(MakeLocalStartUpData(LocalMatchMode::VsPlayer), false);
    EXPECT_EQ(account->Coins(), Auth::AuthManager::INITIAL_COINS - half);
    Frames(1);
    EXPECT_TRUE(LevelManager::Instance()->GameStartUpData().VsPlayer);
}

TEST_F(LevelTest, AStakeTheAccountCannotPayIsSkippedAndTheMatchStillStarts) {
    account->SetPlayerData({10});
    StartLocalMatch(MakeLocalStartUpData(LocalMatchMode::VsComputer), true);
    EXPECT_EQ(account->Coins(), 10);
    Frames(1);
    EXPECT_TRUE(LevelManager::Instance());
}

}  // namespace
}  // namespace LevelTests
