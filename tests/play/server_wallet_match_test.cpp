// A match against the computer with the server's wallet (the in-process stand-in keeping it
// as the server does): the server takes the stake when the match opens, and at the end gets
// the match's whole move list, replays it and pays only what it finds. So the moves the game
// records must be the very moves played, in the server's notation. A match of two players on
// one device moves nothing.
#include "level_fixture.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/in_process_backend.h"

namespace LevelTests {
namespace {

class ServerWalletMatchTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        service = std::make_shared<Platform::InProcessBackend>(
            Platform::InProcessBackend::WithServerWallet());
        Platform::SetGameBackend(service);
        service->LoginWithDevice({"draughts", "device-1", true}, nullptr);
        Frames(1);
        ASSERT_TRUE(service->HasSession());
        player = std::make_shared<Model::Player>();
        player->SetId(service->SessionAccountId());
        player->SetPlayerData(Model::PlayerData{1000});
        Auth::AuthManager::SetPlayer(player);
        account = player;
    }
    void TearDown() override {
        LevelTest::TearDown();
        Platform::SetGameBackend(nullptr);
    }

    std::int64_t StoredBalance() { return service->FindAccount(player->Id())->Coins; }

    std::shared_ptr<Platform::InProcessBackend> service;
    Model::PlayerPtr player;
};

TEST_F(ServerWalletMatchTest, TheServerTakesTheStakeReplaysTheMovesAndPaysWhatItFinds) {
    const ::Rule* rule = ::Rules::Default().Find("american");
    GameManager::SetSelectedRule(*rule);
    data = MakeLocalStartUpData(LocalMatchMode::VsComputer, ::UnitType::White);
    StartLocalMatch(data, true);
    Frames(3);  // the server's answer, then the scene
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    handler = level->GameHandler();
    const std::int32_t bet = data.GameRoomGroupInfo->BetAmount();
    EXPECT_FALSE(level->GameStartUpData().ComputerMatchId.empty());
    EXPECT_EQ(level->GameStartUpData().StakeTaken, bet / 2);
    EXPECT_EQ(StoredBalance(), 1000 - bet / 2);
    EXPECT_EQ(player->Coins(), 1000 - bet / 2);

    std::vector<GameHandlerGameOverResult> overs;
    handler->GameOver().Add([&](const GameHandlerGameOverResult& r) { overs.push_back(r); });
    bool myTurnOpen = false;
    handler->TurnStart().Add([&](Handle<IPlayer> p) { myTurnOpen = p == level->MyPlayer(); });
    const double deadline = Engine::Time::time() + 3000;
    while (overs.empty() && Engine::Time::time() < deadline) {
        if (myTurnOpen) {
            myTurnOpen = false;
            ASSERT_TRUE(TapRandomMove(*Me()));
        } else {
            Frames(1);
        }
    }
    ASSERT_EQ(overs.size(), 1u);
    const bool won = overs[0].Winner == level->MyPlayer();
    EXPECT_GT(HandleCast<Game::GameHandler>(handler)->PlayedMoves().size(), 10u);
    Frames(3);  // the result's answer, then the profile read

    // A win is paid only when the replay of every recorded move agrees with it.
    EXPECT_EQ(StoredBalance(), 1000 - bet / 2 + (won ? bet : 0));
    EXPECT_EQ(player->Coins(), StoredBalance());
    EXPECT_EQ(level->CoinsWon(), won ? bet : 0);
    EXPECT_EQ(player->PlayerStatics(), (Model::PlayerStatics{won ? 100 : -100, 1, won ? 1 : 0}));
    EXPECT_EQ(service->CallCount(Platform::BackendCalls::UpdateUserData), 0);
    EXPECT_EQ(service->CallCount(Platform::BackendCalls::UpdateStatistics), 0);
}

TEST_F(ServerWalletMatchTest, TwoPlayersOnOneDeviceMoveNothing) {
    GameManager::SetSelectedRule(*::Rules::Default().Find("international"));
    data = MakeLocalStartUpData(LocalMatchMode::VsPlayer);
    StartLocalMatch(data, true);
    Frames(2);
    level = LevelManager::Instance();
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GameStartUpData().StakeTaken, 0);
    level->OverTheGame(true);
    Frames(3);
    EXPECT_EQ(StoredBalance(), 1000);
    EXPECT_EQ(player->Coins(), 1000);
    EXPECT_EQ(player->PlayerStatics(), Model::PlayerStatics{});
    EXPECT_EQ(service->CallCount(Platform::BackendCalls::OpenComputerMatch), 0);
    EXPECT_EQ(service->CallCount(Platform::BackendCalls::FinishComputerMatch), 0);
}

}  // namespace
}  // namespace LevelTests
