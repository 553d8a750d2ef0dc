// The back key on the main menu: it closes the topmost panel as its own close button does,
// closes a dialog, and asks before leaving the app.
#include "menu_fixture.h"
#include "screens/alert_dialog.h"
#include "screens/menu/help_panel.h"
#include "screens/menu/main_menu_panel.h"
#include "screens/menu/menu_back_key.h"
#include "screens/menu/settings_panel.h"
#include "screens/menu/small_panels.h"
#include "screens/shared_ui_manager.h"

namespace MenuTests {
namespace {

class BackKeyTest : public MenuTest {
protected:
    void Back() {
        backend->InjectBack();
        Frames(1);
        RunFor(0.3f);  // the hide animation
    }
    Engine::Handle<Shared::UI::AlertDialog> Dialog() const {
        return Shared::UIManager::AlertDialog();
    }
};

TEST_F(BackKeyTest, ClosesEachPanelAsItsCloseButtonDoesAdvertIncluded) {
    LogIn(1000);
    OpenMenu();
    using Panel = Engine::Handle<Shared::UI::ShowHidable>;
    struct Case {
        const char* name;
        void (MainMenu::MainMenuPanel::*open)();
        std::function<Panel()> panel;
        bool advert;  // its close button asks for an interstitial
    };
    auto manager = parts.manager;
    const std::vector<Case> cases{
        {"store", &MainMenu::MainMenuPanel::OnClickShopButton,
         [manager] { return manager->CoinsItemPanel(); }, true},
        {"settings", &MainMenu::MainMenuPanel::OnClickSettingsButton,
         [manager] { return Panel(manager->SettingsPanel()); }, true},
        {"help", &MainMenu::MainMenuPanel::OnClickHelpButton,
         [manager] { return Panel(manager->HelpPanel()); }, true},
        {"statistics", &MainMenu::MainMenuPanel::OnClickStats,
         [manager] { return manager->StatsPanel(); }, true},
        {"leaderboard", &MainMenu::MainMenuPanel::OnClickLeadersboard,
         [manager] { return manager->LeadersBoardPanel(); }, true},
        {"daily reward", &MainMenu::MainMenuPanel::OnClickDailyGift,
         [manager] { return manager->DailyRewardPanel(); }, true},
        {"menu sheet", &MainMenu::MainMenuPanel::OnClickMenu,
         [manager] { return Panel(manager->MenuPanel()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ((*parts.panel).*c.open)();
        RunFor(0.3f);
        Panel panel = c.panel();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->Showing());
        const int adverts = InterstitialShows();
        Back();
        EXPECT_FALSE(panel->Showing());
        EXPECT_EQ(InterstitialShows(), adverts + (c.advert ? 1 : 0));
        EXPECT_FALSE(Dialog()->Showing()) << "one press closes one thing";
    }

    // A panel over another: the top one goes first (board sizes opened from the menu sheet).
    parts.panel->OnClickMenu();
    RunFor(0.3f);
    parts.manager->BoardSelectionPanel()->Show(true, nullptr);
    RunFor(0.3f);
    Back();
    EXPECT_FALSE(parts.manager->BoardSelectionPanel()->Showing());
    EXPECT_TRUE(parts.manager->MenuPanel()->Showing());
    Back();
    EXPECT_FALSE(parts.manager->MenuPanel()->Showing());
}

TEST_F(BackKeyTest, WithNothingOpenItAsksBeforeLeavingTheApp) {
    LogIn(1000);
    OpenMenu();
    Back();
    ASSERT_TRUE(Dialog()->Showing());
    EXPECT_EQ(Dialog()->MViewModel().Title, MainMenu::BackKey::LEAVE_TITLE);
    Back();  // the key again: only the question closes
    EXPECT_FALSE(Dialog()->Showing());
    EXPECT_TRUE(runtime->Step()) << "the app is still running";

    Back();
    ASSERT_TRUE(Dialog()->Showing());
    Dialog()->OnClickedButton(Dialog()->MViewModel().Buttons.at(1).Action);  // "Yes"
    RunFor(0.3f);
    EXPECT_FALSE(runtime->Step()) << "Yes leaves the app";
}

}  // namespace
}  // namespace MenuTests
