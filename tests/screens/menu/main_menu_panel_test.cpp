// The main panel: the rule tiles, the side panels' opening rules, the rewarded video
// button, and the manager's top bar and daily reward duties.
#include "menu_fixture.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"
#include "rules/rules.h"
#include "shell/pref_manager.h"
#include "screens/menu/flag_painter.h"
#include "screens/menu/help_panel.h"
#include "screens/menu/settings_panel.h"
#include "screens/menu/small_panels.h"
#include "screens/ui_style.h"

namespace MenuTests {
namespace {

using Engine::Handle;
using Shared::UI::ShowHidable;

class MainMenuPanelTest : public MenuTest {
protected:
    // A plain animated panel under the menu's canvas, standing in for a screen of another
    // folder (statistics, leaderboard, daily reward, coin store).
    Handle<ShowHidable> ProbePanel(const std::string& name) {
        auto canvas = parts.panel->SceneObjectHandle();
        auto object = Shared::UI::Style::AddScreenPanel(canvas, name);
        Handle<ShowHidable> panel = object->AddComponent<ShowHidable>();
        panel->anim = object->AddComponent<Engine::Animator>();
        return panel;
    }
    void AddProbePanels() {
        auto& p = parts.manager->ScenePanels();
        p.statsPanel = stats = ProbePanel("Stats");
        p.leadersBoardPanel = leaders = ProbePanel("Leaders");
        p.dailyRewardPanel = daily = ProbePanel("Daily");
        p.coinsItemPanel = coins = ProbePanel("Coins");
    }
    // Which of the panels show, in a fixed order, after their animations.
    std::string Showing() {
        RunFor(0.4f);
        auto m = parts.manager;
        const std::pair<const char*, Handle<ShowHidable>> all[] = {
            {"coins", m->CoinsItemPanel()},
            {"settings", m->SettingsPanel()},
            {"help", m->HelpPanel()},
            {"stats", m->StatsPanel()},
            {"leaders", m->LeadersBoardPanel()},
            {"daily", m->DailyRewardPanel()},
            {"menu", m->MenuPanel()},
            {"offline", m->OfflinePanel()}};
        std::string shown;
        for (const auto& [name, panel] : all) {
            if (!panel || !panel->Showing()) continue;
            if (!shown.empty()) shown += ' ';
            shown += name;
        }
        return shown;
    }

    Handle<ShowHidable> stats, leaders, daily, coins;
};

TEST_F(MainMenuPanelTest, RuleTilesFollowTheRulesInOrderAndShowTheStoredSelection) {
    PrefManager::SetString(PrefKeys::SELECTED_RULE, "italian");
    LogIn(1000);
    OpenMenu();
    const Rules& rules = Rules::Default();
    const auto& tiles = parts.panel->Tiles();
    ASSERT_EQ(tiles.size(), rules.size());
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->Rule(), &rules[i]);
        EXPECT_EQ(tiles[i]->Selected(), rules[i].Id() == "italian") << rules[i].Id();
        // The tile carries the rule's muted flag, its highlight the full-colour one.
        auto flag = tiles[i]->sceneObject().FindChild("Flag")->GetComponent<Engine::Image>();
        EXPECT_EQ(flag->sprite, MainMenu::FlagPainter::Picture(rules[i].FlagOnDeactive()));
        EXPECT_EQ(tiles[i]->SelectedEffect()->GetComponent<Engine::Image>()->sprite,
                  MainMenu::FlagPainter::Picture(rules[i].FlagOnActive()));
    }
}

TEST_F(MainMenuPanelTest, TappingATileAsksForTheVideoInterstitialThenSelectsAndStoresIt) {
    LogIn(1000);
    OpenMenu();
    const auto tiles = parts.panel->Tiles();
    ASSERT_GE(tiles.size(), 3u);
    ASSERT_TRUE(tiles[0]->Selected());  // nothing stored: the first rule

    Tap(tiles[2]->Button());

    EXPECT_EQ(videos->shows, std::vector<std::string>{videos->DefaultPlacement()});
    EXPECT_EQ(PrefManager::GetString(PrefKeys::SELECTED_RULE, ""), tiles[2]->Rule()->Id());
    EXPECT_EQ(GameManager::SelectedRule(), tiles[2]->Rule());
    for (size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]->Selected(), i == 2) << i;
    EXPECT_EQ(parts.panel->SelectedRuleTile().Get(), tiles[2].Get());
}

TEST_F(MainMenuPanelTest, OpeningASidePanelClosesTheOthersButNotTheMenuSheetOrOfflineNotice) {
    LogIn(1000);
    OpenMenu();
    AddProbePanels();
    parts.panel->OnClickStats();
    EXPECT_EQ(Showing(), "stats");
    parts.panel->OnClickLeadersboard();
    EXPECT_EQ(Showing(), "leaders");
    parts.panel->OnClickDailyGift();
    EXPECT_EQ(Showing(), "daily");
    parts.panel->OnClickShopButton();
    EXPECT_EQ(Showing(), "coins");
    parts.panel->OnClickHelpButton();
    EXPECT_EQ(Showing(), "help");

    // The menu sheet and the offline notice are not among the panels closed first.
    parts.manager->OfflinePanel()->Show(false, nullptr);
    parts.panel->OnClickMenu();
    EXPECT_EQ(Showing(), "menu offline");
    parts.panel->OnClickSettingsButton();
    EXPECT_EQ(Showing(), "settings menu offline");
}

TEST_F(MainMenuPanelTest, TappingTheButtonOfAPanelAlreadyOpenChangesNothing) {
    LogIn(1000);
    OpenMenu();
    AddProbePanels();
    TapNamed("Settings");
    stats->Show(false, nullptr);  // opened some other way
    EXPECT_EQ(Showing(), "settings stats");
    TapNamed("Settings");
    EXPECT_EQ(Showing(), "settings stats");
}

TEST_F(MainMenuPanelTest, TheMenuSheetsEntriesCloseTheSheetAndOpenTheirPanel) {
    LogIn(1000);
    OpenMenu();
    AddProbePanels();
    TapNamed("Menu");
    EXPECT_EQ(Showing(), "menu");
    TapNamed("MenuStats");
    EXPECT_EQ(Showing(), "stats");
    TapNamed("Menu");
    EXPECT_EQ(Showing(), "menu");  // opening the sheet closed the statistics
    TapNamed("MenuBoards");
    EXPECT_EQ(Showing(), "");
    EXPECT_TRUE(parts.manager->BoardSelectionPanel()->Showing());
}

TEST_F(MainMenuPanelTest, ABoardTileBecomesTheOnlyHighlightedOne) {
    LogIn(1000);
    OpenMenu();
    auto boards = parts.manager->BoardSelectionPanel();
    boards->Show(false, nullptr);
    Frames(1);
    ASSERT_EQ(boards->SelectedTile()->BoardSize(), 8);
    TapNamed("Board 12");
    EXPECT_EQ(boards->SelectedTile()->BoardSize(), 12);
    int highlighted = 0;
    for (const auto& tile : boards->Tiles()) highlighted += tile->Selected() ? 1 : 0;
    EXPECT_EQ(highlighted, 1);
}

TEST_F(MainMenuPanelTest, TheRewardedVideoButtonAsksForTheRewardedPlacement) {
    LogIn(1000);
    OpenMenu();
    TapNamed("FreeCoins");
    EXPECT_EQ(videos->shows, std::vector<std::string>{"rewardedVideo"});
}

TEST_F(MainMenuPanelTest, TheTopBarGetsThePlayerAtOnceOrWhenTheLoginEnds) {
    OpenMenu();
    ASSERT_NE(parts.manager->TopBar(), nullptr);
    EXPECT_EQ(parts.manager->Player(), nullptr);

    Model::PlayerPtr player = LogIn(1234);  // raises LoggedIn
    EXPECT_EQ(parts.manager->Player(), player);
    auto name =
        Engine::SceneObject::Find("TopBar")->FindChild("Name")->GetComponent<Engine::Text>();
    EXPECT_EQ(name->text, "Guest 1");
    player->SetName("Renamed");
    player->SetPlayerData({1500});  // any change redraws the bar
    EXPECT_EQ(name->text, "Renamed");

    // Listening ended with the login: a later login does not reach this menu's top bar.
    Auth::AuthManager::SetPlayer(nullptr);
    Model::PlayerPtr other = LogIn(10);
    EXPECT_EQ(parts.manager->Player(), player);
}

TEST_F(MainMenuPanelTest, AWaitingDailyRewardOpensItsPanelWhenTheManagerIsCreated) {
    LogIn(1000);
    for (bool available : {false, true}) {
        Engine::Handle<Engine::SceneObject> canvas = Engine::CreateCanvas("Probe canvas");
        auto object = Shared::UI::Style::AddScreenPanel(canvas, "Daily");
        Handle<ShowHidable> panel = object->AddComponent<ShowHidable>();
        MainMenu::UIManager::Panels panels;
        panels.dailyRewardPanel = panel;
        panels.dailyRewardAvailable = [available] { return available; };
        auto manager = canvas->AddComponent<MainMenu::UIManager>(panels);
        EXPECT_EQ(panel->Showing(), available);
        EXPECT_EQ(MainMenu::UIManager::Instance().Get(), manager.Get());
        Engine::SceneObject::Destroy(canvas);
        Frames(1);
        EXPECT_FALSE(MainMenu::UIManager::Instance());
    }
}

}  // namespace
}  // namespace MenuTests
