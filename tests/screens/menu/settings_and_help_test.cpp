// The settings panel's log-out and the help panel's pages, with the adverts at closing.
#include "menu_fixture.h"
#include "platform/services/audio_device.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "rules/rules.h"
#include "shell/pref_manager.h"
#include "screens/alert_dialog.h"
#include "screens/menu/flag_painter.h"
#include "screens/menu/help_pages.h"
#include "screens/menu/help_panel.h"
#include "screens/menu/settings_panel.h"
#include "screens/shared_ui_manager.h"
#include "sound/audio_manager.h"

namespace MenuTests {
namespace {

class SettingsAndHelpTest : public MenuTest {};

TEST_F(SettingsAndHelpTest, LoggingOutAsksFirstThenClearsThePlayerStoresNoneAndOpensTheLogin) {
    LogIn(1000);
    OpenMenu();
    int loggedOut = 0;
    EventToken token = Auth::AuthManager::LoggedOut.Add([&] { ++loggedOut; });
    parts.panel->OnClickSettingsButton();
    RunFor(0.3f);
    auto account = parts.manager->SettingsPanel()->sceneObject().FindChild("Account");
    EXPECT_EQ(account->GetComponent<Engine::Text>()->text, "Guest account: Guest 1");

    // Asked first: "Stay" keeps everything.
    auto dialog = Shared::UIManager::AlertDialog();
    TapNamed("LogOut");
    RunFor(0.3f);
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, MainMenu::SettingsPanel::LOG_OUT_TITLE);
    EXPECT_TRUE(Auth::AuthManager::Player()) << "nothing happens before the answer";
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(0).Action);  // "Stay"
    RunFor(0.3f);
    EXPECT_EQ(loggedOut, 0);
    EXPECT_TRUE(LoadedScenes().empty());

    TapNamed("LogOut");
    RunFor(0.3f);
    ASSERT_TRUE(dialog->Showing());
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(1).Action);  // "Log out"
    RunFor(0.3f);
    Auth::AuthManager::LoggedOut.Remove(token);
    EXPECT_EQ(Auth::AuthManager::Player(), nullptr);
    EXPECT_EQ(loggedOut, 1);
    EXPECT_EQ(Auth::AuthManager::CurrentOrLastLoginMethod(), Auth::LoginMethod::None);
    EXPECT_EQ(LoadedScenes(), std::vector<Scene>{Scene::AuthScene});
    EXPECT_FALSE(loads[0].data.has_value());
    Frames(1);
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "AuthScene");
}

// The two switches say their state, flip on each tap, and are kept as preferences; the
// sound switch mutes the audio device at once.
TEST_F(SettingsAndHelpTest, TheSoundAndBoardSwitchesFlipAndAreKept) {
    LogIn(1000);
    OpenMenu();
    parts.panel->OnClickSettingsButton();
    RunFor(0.3f);
    auto caption = [&](const char* name) { return parts.buttons.at(name)->Label()->text; };
    EXPECT_EQ(caption("SoundSwitch"), "Sound: on");
    EXPECT_EQ(caption("TurnBoardSwitch"), "Turn the board for each player: off");
    EXPECT_FALSE(Platform::Audio().Muted());

    TapNamed("SoundSwitch");
    TapNamed("TurnBoardSwitch");
    EXPECT_EQ(caption("SoundSwitch"), "Sound: off");
    EXPECT_EQ(caption("TurnBoardSwitch"), "Turn the board for each player: on");
    EXPECT_TRUE(Platform::Audio().Muted());
    EXPECT_FALSE(PrefManager::GetBool(PrefKeys::SOUND_ON, true));
    EXPECT_TRUE(PrefManager::GetBool(PrefKeys::TURN_BOARD_FOR_SIDE_TO_MOVE, false));

    // A new audio manager (the next run) applies the kept switch.
    Platform::Audio().SetMuted(false);
    if (auto old = AudioManager::Instance()) Engine::SceneObject::Destroy(old->SceneObjectHandle());
    Frames(1);
    AudioManager::Create();
    EXPECT_TRUE(Platform::Audio().Muted());

    TapNamed("SoundSwitch");
    EXPECT_EQ(caption("SoundSwitch"), "Sound: on");
    EXPECT_FALSE(Platform::Audio().Muted());
}

TEST_F(SettingsAndHelpTest, ClosingSettingsOrHelpShowsAnAdvertThenHidesThePanel) {
    LogIn(1000);
    OpenMenu();
    struct Case {
        const char* open;
        const char* close;
    };
    for (Case c : {Case{"Settings", "SettingsClose"}, Case{"Help", "HelpClose"}}) {
        SCOPED_TRACE(c.open);
        TapNamed(c.open);
        RunFor(0.3f);
        auto panel = std::string(c.open) == "Help"
                         ? Engine::Handle<Shared::UI::ShowHidable>(parts.manager->HelpPanel())
                         : Engine::Handle<Shared::UI::ShowHidable>(parts.manager->SettingsPanel());
        ASSERT_TRUE(panel->Showing());
        const int before = InterstitialShows();
        TapNamed(c.close);
        EXPECT_EQ(InterstitialShows(), before + 1);
        RunFor(0.3f);
        EXPECT_FALSE(panel->Showing());
    }
}

// What each variant's page must say, checked against rules.json by hand.
struct PageCase {
    const char* id;
    const char* board;
    const char* pieces;
    const char* men;
    const char* kings;
    const char* mustTake;
};

TEST_F(SettingsAndHelpTest, EveryVariantHasAHelpPageWhoseFactsMatchItsRule) {
    const PageCase cases[] = {
        {"american", "8 x 8, on the dark squares", "12 each, on 3 rows",
         "move and capture forwards only", "one square in any direction", "free choice"},
        {"international", "10 x 10, on the dark squares", "20 each, on 4 rows",
         "move forwards, capture forwards and backwards",
         "fly any distance, landing on any free square beyond a capture", "the most pieces"},
        {"canadian", "12 x 12, on the dark squares", "30 each, on 5 rows",
         "move forwards, capture forwards and backwards",
         "fly any distance, landing on any free square beyond a capture", "the most pieces"},
        {"brazilian", "8 x 8, on the dark squares", "12 each, on 3 rows",
         "move forwards, capture forwards and backwards",
         "fly any distance, landing on any free square beyond a capture", "the most pieces"},
        {"portuguese", "8 x 8, on the light squares", "12 each, on 3 rows",
         "move and capture forwards only",
         "fly any distance, landing on any free square beyond a capture",
         "the most pieces, then the most kings"},
        {"italian", "8 x 8, on the light squares", "12 each, on 3 rows",
         "move and capture forwards only; never capture a king", "one square in any direction",
         "the most pieces, then capturing with a king, then the most kings, then a king taken "
         "as early as possible"},
        {"english", "8 x 8, on the dark squares", "12 each, on 3 rows",
         "move and capture forwards only", "one square in any direction", "free choice"},
        {"czech", "8 x 8, on the dark squares", "12 each, on 3 rows",
         "move and capture forwards only",
         "fly any distance, landing on any free square beyond a capture",
         "a king's capture before a man's"},
    };
    ASSERT_EQ(std::size(cases), std::size(MainMenu::FlagPainter::kVariants));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PageCase& c = cases[i];
        SCOPED_TRACE(c.id);
        // The panel's order is the handlers' order.
        EXPECT_EQ(MainMenu::FlagPainter::kVariants[i], c.id);
        const Rule* rule = Rules::Default().Find(c.id);
        ASSERT_NE(rule, nullptr);
        const MainMenu::HelpPage page = MainMenu::MakeHelpPage(c.id, rule);
        EXPECT_NE(page.title.find(rule->Name()), std::string::npos) << page.title;
        EXPECT_GT(page.description.size(), 80u);
        std::map<std::string, std::string> facts(page.facts.begin(), page.facts.end());
        EXPECT_EQ(facts["Board"], c.board);
        EXPECT_EQ(facts["Pieces"], c.pieces);
        EXPECT_EQ(facts["Men"], c.men);
        EXPECT_EQ(facts["Kings"], c.kings);
        EXPECT_EQ(facts["Must take"], c.mustTake);
    }
}

TEST_F(SettingsAndHelpTest, TheHelpPanelShowsPageZeroFirstThenOnlyThePageChosen) {
    LogIn(1000);
    OpenMenu();
    auto help = parts.manager->HelpPanel();
    ASSERT_EQ(help->Rules.size(), 8u);
    ASSERT_EQ(help->RulesButtons.size(), 8u);
    TapNamed("Help");
    Frames(2);
    EXPECT_EQ(help->SelectedPage(), 0);
    EXPECT_TRUE(help->RulesButtons[0]->ActiveSelf());

    for (int i : {5, 7, 3}) {
        TapNamed("Help " + std::to_string(i));
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(help->Rules[size_t(j)]->ActiveSelf(), i == j) << i << " " << j;
            EXPECT_EQ(help->RulesButtons[size_t(j)]->ActiveSelf(), i == j) << i << " " << j;
        }
        // The page shown is the variant's own.
        const std::string_view id = MainMenu::FlagPainter::kVariants[size_t(i)];
        auto title = help->Rules[size_t(i)]->FindChild("Title")->GetComponent<Engine::Text>();
        EXPECT_EQ(title->text, MainMenu::MakeHelpPage(id, Rules::Default().Find(id)).title);
    }
}

}  // namespace
}  // namespace MenuTests

namespace MenuTests {
namespace {

TEST_F(SettingsAndHelpTest, RemovingAdvertsAsksFirstWithThePriceOfTheTestStore) {
    LogIn(1000);
    OpenMenu();
    parts.panel->OnClickSettingsButton();
    RunFor(0.3f);
    TapNamed("RemoveAds");
    auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, "Remove adverts?");
    EXPECT_NE(dialog->MViewModel().Message.find("for free. Test purchase: no payment is taken."),
              std::string::npos)
        << dialog->MViewModel().Message;
    EXPECT_EQ(PrefManager::GetInt("AdRemoved", 0), 0) << "nothing changes before the answer";
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(1).Action);
    RunFor(0.3f);
    EXPECT_EQ(PrefManager::GetInt("AdRemoved", 0), 1);
    EXPECT_FALSE(parts.buttons["RemoveAds"]->sceneObject().ActiveSelf());
}

}  // namespace
}  // namespace MenuTests

namespace MenuTests {
namespace {

TEST_F(SettingsAndHelpTest, HelpOpensOnThePageOfTheSelectedRuleEveryTime) {
    LogIn(1000);
    OpenMenu();
    auto help = parts.manager->HelpPanel();
    for (const auto& [ruleId, page] :
         {std::pair{"czech", 7}, std::pair{"international", 1}, std::pair{"american", 0}}) {
        SCOPED_TRACE(ruleId);
        GameManager::SetSelectedRule(*::Rules::Default().Find(ruleId));
        parts.panel->OnClickHelpButton();
        Frames(1);
        EXPECT_EQ(help->SelectedPage(), page);
        help->OnSelectionEnglish();  // a page chosen in the panel stays while it is open
        Frames(1);
        EXPECT_EQ(help->SelectedPage(), 6);
        help->Close();
        RunFor(0.3f);
    }
}

}  // namespace
}  // namespace MenuTests
