#include <gtest/gtest.h>

#include <string>

#include "demo/dialog_demo_scene.h"
#include "dialog_fixture.h"
#include "platform/widgets/image.h"
#include "platform/widgets/slider.h"
#include "screens/game_scenes.h"
#include "screens/progress_panel.h"
#include "screens/shared_panels.h"
#include "screens/shared_ui_manager.h"
#include "screens/splash_scene.h"

namespace DialogTests {
namespace {

using Shared::UIManager;

TEST_F(DialogTest, TheFirstSharedUIManagerOwnsThePanelsAcrossScenesAndACopyRemovesItself) {
    EXPECT_FALSE(UIManager::AlertDialog());
    Shared::UI::CreatePersistentManagers();
    auto manager = UIManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(ConnectivityManager::Instance());
    auto dialog = UIManager::AlertDialog();
    EXPECT_TRUE(dialog);
    EXPECT_TRUE(UIManager::ErrorPanel());
    EXPECT_TRUE(UIManager::ProgressPanel());
    EXPECT_FALSE(UIManager::CoinsItemPanel()) << "filled by the coin store";
    EXPECT_FALSE(dialog->Showing());

    // A copy in the next scene, with panels of its own.
    Engine::SceneManager::LoadScene("DialogTestOther");
    Frames(1);
    auto otherCanvas = Engine::CreateCanvas("Other canvas");
    otherCanvas->AddComponent<UIManager>(Shared::UI::BuildAlertDialog(otherCanvas),
                                         Shared::UI::BuildProgressPanel(otherCanvas),
                                         Shared::UI::BuildErrorPanel(otherCanvas));
    Frames(1);
    EXPECT_FALSE(otherCanvas);
    EXPECT_EQ(UIManager::Instance(), manager);
    EXPECT_EQ(UIManager::AlertDialog(), dialog);

    // Building the managers again creates nothing new.
    Shared::UI::CreatePersistentManagers();
    Frames(1);
    EXPECT_EQ(UIManager::Instance(), manager);
}

TEST_F(DialogTest, TheProgressPanelsBackgroundOpacityChangesAloneItsColourStays) {
    auto panel = Shared::UI::BuildProgressPanel(canvas);
    auto background = panel->sceneObject().FindChild("Dim")->GetComponent<Engine::Image>();
    const Engine::Color before = background->color;
    panel->SetBackgroundAlpha(0.3f);
    EXPECT_FLOAT_EQ(panel->BackgroundAlpha(), 0.3f);
    EXPECT_EQ(background->color.a, 77);
    EXPECT_EQ(background->color.r, before.r);
    EXPECT_EQ(background->color.g, before.g);
    EXPECT_EQ(background->color.b, before.b);
    // It stays so when the panel is first shown.
    panel->Show(false, nullptr);
    EXPECT_EQ(background->color.a, 77);
}

TEST_F(DialogTest, TheSplashFillsItsBarAndHandsOverToTheLoginSceneAfterItsMinimumTime) {
    Shared::UI::RegisterGameScenes();
    Engine::SceneManager::Register("AuthScene", [] {});  // the login screen's library is above
    Engine::SceneManager::LoadScene("Splash");
    Frames(1);
    ASSERT_EQ(Engine::SceneManager::ActiveScene(), "Splash");
    EXPECT_TRUE(GameManager::Instance());
    EXPECT_TRUE(UIManager::Instance());
    auto bar = Engine::SceneObject::Find("Progress")->GetComponent<Engine::Slider>();
    ASSERT_TRUE(bar);

    const double start = Engine::Time::time();
    Seconds(0.75f);
    EXPECT_NEAR(bar->Value(), 0.5f, 0.06f);
    while (Engine::SceneManager::ActiveScene() == "Splash" && Engine::Time::time() - start < 5)
        Frames(1);
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "AuthScene");
    EXPECT_GE(Engine::Time::time() - start, Shared::UI::SPLASH_MIN_LOAD_TIME);
    EXPECT_TRUE(GameManager::Instance()) << "the managers outlive the splash";
    EXPECT_TRUE(UIManager::AlertDialog());
}

TEST_F(DialogTest, TheDialogDemoOpensTheAlertWithTwoButtonsOverItsScene) {
    Engine::SceneManager::Register(Shared::UI::DIALOG_DEMO_SCENE, Shared::UI::BuildDialogDemoScene);
    Engine::SceneManager::LoadScene("DialogDemo");
    Frames(2);
    auto dialog = UIManager::AlertDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, "Are you sure?");
    ASSERT_EQ(dialog->MViewModel().Buttons.size(), 2u);
    EXPECT_FALSE(dialog->Buttons()[2]->sceneObject().ActiveSelf());
}

}  // namespace
}  // namespace DialogTests
