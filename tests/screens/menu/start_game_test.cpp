// The start-game routine of the three modes: the loading screen, the advert two seconds
// in, and two seconds later the match record with the half stake, the opponent search, or
// the offline notice.
#include "game_data/economy/game_room_groups_info_scriptable.h"
#include "menu_fixture.h"
#include "play/player_selection_scene.h"
#include "shell/flow/game_start_up_data.h"
#include "shell/flow/player_selection_start_up_data.h"
#include "platform/widgets/text.h"
#include "screens/menu/online_status_line.h"
#include "screens/alert_dialog.h"
#include "screens/menu/server_back_offer.h"
#include "screens/menu/small_panels.h"
#include "screens/shared_ui_manager.h"

namespace MenuTests {
namespace {

using GameType = MainMenu::MainMenuPanel::GameType;

class StartGameTest : public MenuTest {
protected:
    // Content with one room group of this stake, set up before the menu asks for it.
    void UseSingleGroup(std::int32_t stake) {
        ResourceManager::SceneContent content;
        content.gameRoomGroupsInfoScriptable = std::make_shared<GameRoomGroupsInfoScriptable>(
            std::vector<GameRoomGroupGroupInfo>{GameRoomGroupGroupInfo(
                "test", "Test Room", stake, std::make_shared<Model::ThemeData>())});
        Engine::SceneObject::Create("ResourceManager")->AddComponent<ResourceManager>(content);
    }
    const GameStartUpData* MatchRecord() const {
        for (const auto& load : loads)
            if (load.scene == Scene::MainScene) return std::any_cast<GameStartUpData>(&load.data);
        return nullptr;
    }
};

struct LocalCase {
    const char* button;
    bool vsPlayer;
    const char* opponent;
};

TEST_F(StartGameTest, ALocalMatchStartsAfterTheLoadingScreenAndTheAdvertWithItsRecord) {
    for (LocalCase c :
         {LocalCase{"VsComputer", false, "AI"}, LocalCase{"VsPlayer", true, "Player 2"}}) {
        SCOPED_TRACE(c.button);
        Model::PlayerPtr player = LogIn(1000);
        OpenMenu();
        const int advertsBefore = InterstitialShows();
        const auto groups = ResourceManager::GameRoomGroupInfos();
        ASSERT_FALSE(groups.empty());

        // A moment of loading screen, the advert asked for, a moment more, the match.
        using Panel = MainMenu::MainMenuPanel;
        TapNamed(c.button);
        EXPECT_TRUE(parts.panel->LoadingScreen()->ActiveSelf());
        EXPECT_EQ(InterstitialShows(), advertsBefore);
        int frames = 0;
        while (!MatchRecord() && frames < 100) {
            Frames(1);
            ++frames;
        }
        EXPECT_EQ(InterstitialShows(), advertsBefore + 1) << "the advert is asked for first";
        EXPECT_LE(frames * kStep, Panel::LOCAL_LOADING_SECONDS + Panel::LOCAL_ADVERT_SECONDS + 0.1f)
            << "well under a second";
        EXPECT_GE(frames * kStep,
                  Panel::LOCAL_LOADING_SECONDS + Panel::LOCAL_ADVERT_SECONDS - 0.1f);

        EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::MainScene});
        const GameStartUpData* record = MatchRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->IsNetworkMode);
        EXPECT_EQ(record->MyUnitType, UnitType::Black);
        EXPECT_EQ(record->VsPlayer, c.vsPlayer);
        ASSERT_TRUE(record->GameRoomGroupInfo);
        EXPECT_EQ(record->GameRoomGroupInfo->Id(), groups.front().Id());
        EXPECT_EQ(record->Rule, nullptr);
        EXPECT_TRUE(record->GameProgress);
        EXPECT_EQ(record->OpponentPlayerData.Name, c.opponent);
        EXPECT_EQ(record->OpponentPlayerData.AvatarUrl, ResourceManager::SampleAvatarUrls().at(0));
        EXPECT_FALSE(record->OpponentPlayerData.RealtimePlayer);
        EXPECT_EQ(player->Coins(), 1000 - groups.front().BetAmount() / 2);
        Frames(2);  // the stub match scene replaces the menu
    }
}

struct StakeCase {
    std::int32_t stake;
    std::int32_t coins;
    bool online;
    std::int32_t coinsAfter;
};

TEST_F(StartGameTest, TheHalfStakeRoundsDownAndIsNotTakenOfflineOrWhenTheCoinsFallShort) {
    const StakeCase cases[] = {
        {75, 1000, true, 963},    // 37 taken
        {75, 36, true, 36},       // too few: nothing taken, the match starts all the same
        {75, 37, true, 0},        // exactly enough
        {75, 1000, false, 1000},  // offline: free
    };
    for (const StakeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coins << " coins, online " << c.online);
        UseSingleGroup(c.stake);
        reachability->online = c.online;
        Model::PlayerPtr player = LogIn(c.coins);
        OpenMenu();
        parts.panel->OnClickVsComputerButton();
        RunFor(4.1f);
        EXPECT_EQ(player->Coins(), c.coinsAfter);
        EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::MainScene});
        // A fresh runtime per case: the content singleton goes with it.
        TearDown();
        SetUp();
    }
}

TEST_F(StartGameTest, OnlineInOfflineModeShowsTheOfflineNoticeAndNeverTheSearch) {
    LogIn(1000, Auth::LoginMethod::Offline);
    reachability->online = false;  // why the player is offline
    OpenMenu();
    TapNamed("Online");
    RunFor(4.1f);
    EXPECT_TRUE(parts.manager->OfflinePanel()->Showing());
    EXPECT_FALSE(parts.panel->LoadingScreen()->ActiveSelf());
    RunFor(2);
    EXPECT_TRUE(LoadedScenes().empty());
    // The notice closes with its button and the menu is usable again.
    TapNamed("OfflineOk");
    RunFor(0.4f);
    EXPECT_FALSE(parts.manager->OfflinePanel()->Showing());
}

// Logged in, but the realtime service went away (a long drop, a server restart): the
// online button says so, a tap shows the notice and opens no search; once the service is
// back, the next tap connects at once and searches.
TEST_F(StartGameTest, OnlineWhileTheServiceIsDownSaysSoAndSearchesOnlyOnceItIsBack) {
    using MainMenu::OnlineStatusLine;
    LogIn(1000);
    online.network = Game::RealtimeNetworkManager::Create(realtime);
    OpenMenu();
    RunFor(2.5f);  // the connection step after the login
    auto subtitle = parts.buttons.at("Online")->SceneObjectHandle()->FindChild("Subtitle");
    ASSERT_TRUE(subtitle);
    const auto line = [&] { return subtitle->GetComponent<Engine::Text>()->text; };
    EXPECT_EQ(line(), OnlineStatusLine::CONNECTED_LINE);

    hub->SetDown(true);
    realtime->LoseConnection();
    Frames(2);
    EXPECT_EQ(line(), OnlineStatusLine::UNREACHABLE_LINE);
    TapNamed("Online");
    RunFor(4.1f + MainMenu::MainMenuPanel::ONLINE_CONNECT_WAIT_SECONDS);
    EXPECT_TRUE(LoadedScenes().empty()) << "no search that could only meet the computer";
    ASSERT_TRUE(parts.manager->OfflinePanel()->Showing());
    EXPECT_EQ(parts.manager->OfflinePanel()->CurrentReason(),
              MainMenu::OfflinePanel::Reason::ServiceUnreachable);
    EXPECT_FALSE(parts.panel->LoadingScreen()->ActiveSelf());
    TapNamed("OfflineOk");
    RunFor(0.4f);

    hub->SetDown(false);
    TapNamed("Online");
    Frames(2);
    EXPECT_TRUE(realtime->IsConnected()) << "the tap connects without waiting for the backoff";
    EXPECT_EQ(line(), OnlineStatusLine::CONNECTED_LINE);
    RunFor(4.1f);
    EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::PlayerSelection});
}

TEST_F(StartGameTest, TheMenuSaysWhyASearchEndedWithoutTheService) {
    LogIn(1000);
    online.network = Game::RealtimeNetworkManager::Create(realtime);
    online.network->SetUnreachableNotice();
    OpenMenu();
    RunFor(0.4f);
    ASSERT_TRUE(parts.manager->OfflinePanel()->Showing());
    EXPECT_EQ(parts.manager->OfflinePanel()->CurrentReason(),
              MainMenu::OfflinePanel::Reason::ServiceUnreachable);
    EXPECT_FALSE(online.network->TakeUnreachableNotice()) << "said once";
}

// A game started with no server answering: once the server can be reached, the offline
// player is offered a login (once), and is told the offline coins stay behind.
TEST_F(StartGameTest, AnOfflinePlayerIsOfferedALoginOnceTheServerIsBack) {
    using MainMenu::ServerBackOffer;
    LogIn(1000, Auth::LoginMethod::Offline);
    reachability->online = false;
    OpenMenu();
    auto dialog = Shared::UIManager::AlertDialog();
    RunFor(2);
    EXPECT_FALSE(dialog->Showing()) << "nothing to offer while no server answers";

    reachability->online = true;
    RunFor(0.5f);
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, ServerBackOffer::TITLE);
    EXPECT_NE(dialog->MViewModel().Message.find("offline coins are not carried over"),
              std::string::npos);
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(0).Action);  // "Not now"
    RunFor(2);
    EXPECT_FALSE(dialog->Showing()) << "asked once per visit";
    EXPECT_EQ(Auth::AuthManager::CurrentOrLastLoginMethod(), Auth::LoginMethod::Offline);
    EXPECT_TRUE(LoadedScenes().empty());

    // The next visit asks again; "Log in" leaves for the login screen with the guest login
    // stored, which logs in at once.
    OpenMenu();
    RunFor(0.5f);
    ASSERT_TRUE(dialog->Showing());
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(1).Action);  // "Log in"
    RunFor(0.5f);
    EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::AuthScene});
    EXPECT_FALSE(Auth::AuthManager::Player()) << "the offline player is gone";
    EXPECT_EQ(Auth::AuthManager::CurrentOrLastLoginMethod(), Auth::LoginMethod::Guest);
}

TEST_F(StartGameTest, AGuestIsNeverOfferedTheLogin) {
    LogIn(1000);
    OpenMenu();
    RunFor(2);
    EXPECT_FALSE(Shared::UIManager::AlertDialog()->Showing());
}

TEST_F(StartGameTest, OnlineAsAGuestOpensTheOpponentSearchInTheFirstGroup) {
    Model::PlayerPtr player = LogIn(1000);
    OpenMenu();
    TapNamed("Online");
    RunFor(4.1f);
    ASSERT_EQ(LoadedScenes(), std::vector<Scene>{Scene::PlayerSelection});
    const auto* data = std::any_cast<PlayerSelectionStartUpData>(&loads[0].data);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->GameRoomGroupInfo);
    EXPECT_EQ(data->GameRoomGroupInfo->Id(), ResourceManager::GameRoomGroupInfos().front().Id());
    EXPECT_FALSE(data->IsPrivateRoom);
    EXPECT_FALSE(data->IsJoinToExistingRoom());
    EXPECT_FALSE(data->OnCreatedRoom);
    EXPECT_EQ(player->Coins(), 1000);  // the search pays, not the menu
}

TEST_F(StartGameTest, TapsWhileAGameIsStartingReachNoOtherMode) {
    LogIn(1000);
    OpenMenu();
    TapNamed("VsComputer");
    TapNamed("VsPlayer");  // lands on the loading screen
    parts.panel->OnClickOnlineButton();
    EXPECT_EQ(parts.panel->gameType, GameType::VsComputer);
    RunFor(4.2f);  // the menu is gone after this
    ASSERT_EQ(LoadedScenes(), std::vector<Scene>{Scene::MainScene});
    EXPECT_FALSE(std::any_cast<GameStartUpData>(loads[0].data).VsPlayer);
}

TEST_F(StartGameTest, TheSearchSceneLeadsBackToTheMenuThroughItsExitButton) {
    Engine::SceneManager::Register(ToString(Scene::PlayerSelection),
                                   [this] { Game::BuildPlayerSelectionSceneParts(online); });
    LogIn(1000);
    OpenMenu();
    parts.panel->OnClickOnlineButton();
    RunFor(4.2f);
    ASSERT_EQ(Engine::SceneManager::ActiveScene(), "PlayerSelection");
    Engine::Handle<Engine::SceneObject> back = Engine::SceneObject::Find("ExitButton");
    ASSERT_TRUE(back);
    Tap(back->GetComponent<Engine::Button>());
    Frames(2);
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "MainMenu");
}

}  // namespace
}  // namespace MenuTests
