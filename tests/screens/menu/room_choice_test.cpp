// Choosing the stake before an online game: the "Rooms" chip on the online button opens the
// menu's room panel, a tile the player can pay for starts the search in its group, and the
// panel leads on to the room-selection screen. And the online start never opens the search
// under an advert.
#include "menu_fixture.h"
#include "platform/engine/screen_cover.h"
#include "shell/flow/player_selection_start_up_data.h"
#include "screens/alert_dialog.h"
#include "screens/menu/small_panels.h"
#include "screens/shared_ui_manager.h"

namespace MenuTests {
namespace {

class RoomChoiceTest : public MenuTest {
protected:
    Engine::Handle<Shared::UI::ShowHidable> RoomPanel() const {
        return parts.manager->RoomSelectionPanel();
    }
    const PlayerSelectionStartUpData* SearchRecord() const {
        for (const auto& load : loads)
            if (load.scene == Scene::PlayerSelection)
                return std::any_cast<PlayerSelectionStartUpData>(&load.data);
        return nullptr;
    }
    void OpenRoomPanel() {
        TapNamed("Rooms");
        RunFor(0.5f);
        ASSERT_TRUE(RoomPanel() && RoomPanel()->Showing());
    }
};

TEST_F(RoomChoiceTest, TheChipOpensThePanelAndATileSearchesInItsOwnGroup) {
    Model::PlayerPtr player = LogIn(1000);
    OpenMenu();
    const auto groups = ResourceManager::GameRoomGroupInfos();
    ASSERT_GE(groups.size(), 2u);
    OpenRoomPanel();
    EXPECT_FALSE(parts.panel->StartingGame()) << "the chip is not the online button";
    // One tile per group, each a button that can be tapped.
    for (const auto& group : groups)
        EXPECT_TRUE(parts.buttons.count("Room " + group.Id())) << group.Id();

    TapNamed("Room " + groups[1].Id());
    RunFor(0.5f);
    EXPECT_FALSE(RoomPanel()->Showing());
    EXPECT_TRUE(parts.panel->LoadingScreen()->ActiveSelf());
    RunFor(4);
    ASSERT_EQ(LoadedScenes(), std::vector<Scene>{Scene::PlayerSelection});
    const PlayerSelectionStartUpData* search = SearchRecord();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(search->GameRoomGroupInfo);
    EXPECT_EQ(search->GameRoomGroupInfo->Id(), groups[1].Id());
    EXPECT_FALSE(search->IsPrivateRoom);
    EXPECT_EQ(player->Coins(), 1000) << "the stake is paid in the search, not here";
}

TEST_F(RoomChoiceTest, AGroupThePlayerCannotPayForAsksAboutTheStoreAndStartsNothing) {
    Model::PlayerPtr player = LogIn(0);
    OpenMenu();
    const auto groups = ResourceManager::GameRoomGroupInfos();
    ASSERT_GE(groups.size(), 2u);
    player->SetPlayerData({groups[1].HalfBetAmount() - 1});
    OpenRoomPanel();
    TapNamed("Room " + groups[1].Id());
    RunFor(0.5f);
    auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->Showing());
    EXPECT_TRUE(RoomPanel()->Showing());
    RunFor(5);
    EXPECT_FALSE(parts.panel->StartingGame());
    EXPECT_TRUE(LoadedScenes().empty());
}

TEST_F(RoomChoiceTest, OfflineTheChipShowsTheOfflineNotice) {
    LogIn(1000, Auth::LoginMethod::Offline);
    reachability->online = false;  // why the player is offline
    OpenMenu();
    TapNamed("Rooms");
    RunFor(0.5f);
    EXPECT_TRUE(parts.manager->OfflinePanel()->Showing());
    EXPECT_FALSE(RoomPanel()->Showing());
}

TEST_F(RoomChoiceTest, ThePanelLeadsToTheRoomScreenAndClosesWithItsButtonOrTheBackKey) {
    LogIn(1000);
    OpenMenu();
    OpenRoomPanel();
    TapNamed("RoomsClose");
    RunFor(0.5f);
    EXPECT_FALSE(RoomPanel()->Showing());

    OpenRoomPanel();
    backend->InjectBack();
    RunFor(0.5f);
    EXPECT_FALSE(RoomPanel()->Showing());

    OpenRoomPanel();
    TapNamed("RoomsLive");
    EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::RoomSelectionScene});
}

TEST_F(RoomChoiceTest, TheOnlineStartWaitsUntilItsAdvertIsClosed) {
    LogIn(1000);
    OpenMenu();
    TapNamed("Online");
    RunFor(3);
    // The advert the routine asked for is up (a layer over the whole screen).
    Engine::Handle<Engine::SceneObject> advert = Engine::SceneObject::Create("Advert");
    advert->DontDestroyOnLoad();
    advert->AddComponent<Engine::ScreenCover>();
    RunFor(20);
    EXPECT_TRUE(LoadedScenes().empty()) << "a match found at once would start under the advert";
    Engine::SceneObject::Destroy(advert);
    Frames(2);
    EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::PlayerSelection});
}

}  // namespace
}  // namespace MenuTests
