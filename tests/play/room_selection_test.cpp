// The room-selection panels: tiles, live player counts, the coin check.
#include "economy/room_selection/room_selection_scene.h"
#include "online_fixture.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace OnlineTests {
namespace {

class RoomSelectionTest : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        GameManager::SetSelectedRule(*::Rules::Default().Find("international"));
        groups = ResourceManager::GameRoomGroupInfos();
        ASSERT_GE(groups.size(), 2u);
    }
    // A room of the peer (or of a third client) with these properties.
    void OpenRoom(Platform::IRealtimeClient& client, const std::string& group,
                  const std::string& rule) {
        Platform::RealtimeRoomOptions options;
        options.MaxPlayers = 2;
        options.CustomProperties = {{"GameRoomGroupId", group}, {"BoardSize", rule}};
        options.PropertiesListedInLobby = {"GameRoomGroupId", "BoardSize"};
        ASSERT_TRUE(client.CreateRoom("", options));
        Frames(2);
    }
    std::string CountText(std::size_t tile) const {
        return parts.panel->RoomTileUIList()[tile]->PlayerCountText()->text;
    }
    std::vector<GameRoomGroupGroupInfo> groups;
    RoomSelection::RoomSelectionSceneParts parts;
};

TEST_F(RoomSelectionTest, TilesCountThePlayersOfTheSelectedRuleAndRefreshEveryThreeSeconds) {
    parts = RoomSelection::BuildRoomSelectionSceneParts(me);
    ASSERT_EQ(parts.panel->RoomTileUIList().size(), groups.size());
    EXPECT_EQ(CountText(0), "No Players!");

    auto client = [this](const std::string& name) {
        auto made = hub->NewClient();
        Platform::RealtimeAuthValues auth;
        auth.UserId = name;
        auth.Parameters = {{"username", name}, {"token", "t"}};
        made->SetAuthValues(auth);
        EXPECT_TRUE(made->Connect("1.0"));
        Frames(2);
        return made;
    };
    auto third = client("third");
    auto fourth = client("fourth");
    auto fifth = client("fifth");
    OpenRoom(*peer, groups[0].Id(), "international");  // 1 player
    OpenRoom(*third, groups[0].Id(), "international");
    ASSERT_TRUE(fourth->JoinRoom(third->CurrentRoom()->Name));  // 2 players
    OpenRoom(*fifth, groups[1].Id(), "american");               // another rule only
    Frames(2);
    EXPECT_EQ(CountText(0), "No Players!") << "not refreshed yet";
    Seconds(3.1);
    EXPECT_EQ(CountText(0), "3 Players");
    EXPECT_EQ(CountText(1), "No Players!");
}

TEST_F(RoomSelectionTest, TheCoinCheckLetsHalfTheStakeInAndOffersTheStoreOtherwise) {
    parts = RoomSelection::BuildRoomSelectionSceneParts(me);
    account->SetPlayerData({50});
    EXPECT_TRUE(parts.panel->CheckForNecessaryCoins(101 / 2));
    account->SetPlayerData({49});
    EXPECT_FALSE(parts.panel->CheckForNecessaryCoins(101 / 2));
    auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog && dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, BaseRoomSelectionPanel::NOT_ENOUGH_TITLE);
    EXPECT_EQ(dialog->MViewModel().Message, BaseRoomSelectionPanel::NOT_ENOUGH_MESSAGE);
    ASSERT_EQ(dialog->MViewModel().Buttons.size(), 2u);
    EXPECT_EQ(dialog->MViewModel().Buttons[0].Title, "No");
    dialog->MViewModel().Buttons[1].Action();  // "Yes"
    Frames(2);
    auto store = Shared::UIManager::CoinsItemPanel();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Showing());
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "LevelTestScene") << "the screen stays";
}

TEST_F(RoomSelectionTest, ATappedTileOpensTheSearchForItsGroupWhenThePlayerCanPay) {
    Engine::SceneManager::Register("PlayerSelection", [] {});  // only the record matters here
    std::vector<PlayerSelectionStartUpData> searches;
    const EventToken token =
        GameManager::BeforeSceneLoaded.Add([&](Scene scene, const std::any& r) {
            if (scene == Scene::PlayerSelection)
                searches.push_back(std::any_cast<PlayerSelectionStartUpData>(r));
        });
    parts = RoomSelection::BuildRoomSelectionSceneParts(me);
    account->SetPlayerData({groups[1].HalfBetAmount()});
    parts.panel->RoomTileUIList()[1]->OnClick();
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].GameRoomGroupInfo->Id(), groups[1].Id());
    EXPECT_FALSE(searches[0].IsPrivateRoom);
    EXPECT_FALSE(searches[0].IsJoinToExistingRoom());
    GameManager::BeforeSceneLoaded.Remove(token);
}

TEST_F(RoomSelectionTest, TheMainMenuPanelHandsTheGroupToItsListenerOrSaysItHasNone) {
    Handle<Engine::SceneObject> content =
        Engine::CreateUiObject("Content", Engine::CreateCanvas("C"), {0, 0, 600, 900});
    auto panel = Engine::SceneObject::Create("MenuRooms")
                     ->AddComponent<MainMenu::RoomSelectionPanel>(
                         content, RoomSelection::MakeGameRoomGroupTile, false);
    ASSERT_EQ(panel->RoomTileUIList().size(), groups.size());
    EXPECT_FALSE(panel->RoomTileUIList()[0]->PlayerCountText()->sceneObject().ActiveSelf());
    account->SetPlayerData({100000});
    EXPECT_THROW(panel->RoomTileUIList()[0]->OnClick(), std::runtime_error);
    std::string entered;
    panel->EnterToTheRoomListener = [&](const std::shared_ptr<const IGameRoomGroupInfo>& g) {
        entered = g->Id();
    };
    panel->RoomTileUIList()[0]->OnClick();
    EXPECT_EQ(entered, groups[0].Id());
}

TEST(GameRoomGroupTileTest, PlayerCountTexts) {
    EXPECT_EQ(GameRoomGroupTileUI::GetUserFriendlilyMessageToPlayerCount(0), "No Players!");
    EXPECT_EQ(GameRoomGroupTileUI::GetUserFriendlilyMessageToPlayerCount(1), "1 Players");
    EXPECT_EQ(GameRoomGroupTileUI::GetUserFriendlilyMessageToPlayerCount(12), "12 Players");
}

}  // namespace
}  // namespace OnlineTests
