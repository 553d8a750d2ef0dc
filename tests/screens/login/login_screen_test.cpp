// The login screen: its buttons, the overlay at 0.3 while a login runs, the automatic login
// when the last one was a guest login, the interstitial 2 s after a login starts, the main
// menu 2 s after it completes, and the social button that cannot leave the player stuck.
#include "auth_fixture.h"
#include "platform/engine/runtime.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "shell/flow/scene.h"
#include "screens/alert_dialog.h"
#include "screens/game_scenes.h"
#include "screens/leave_question.h"
#include "screens/login/auth_ui_manager.h"
#include "screens/login/login_panel.h"
#include "screens/login/login_scene.h"
#include "screens/shared_ui_manager.h"

namespace AuthTests {
namespace {

using Auth::AuthManager;
using Auth::LoginMethod;

class LoginScreenTest : public AuthTest {
protected:
    void SetUp() override {
        AuthTest::SetUp();
        Shared::UI::RegisterGameScenes();
        Auth::RegisterLoginScene();
        // The main menu is not part of this library: a stand-in that notes when it opens.
        Engine::SceneManager::Register(ToString(Scene::MainMenu),
                                       [this] { menuOpenedAt.push_back(Engine::Time::time()); });
    }

    void TearDown() override {
        Auth::OverrideSocialLoginProvider(std::nullopt);
        AuthTest::TearDown();
    }

    void OpenLoginScreen() {
        Engine::SceneManager::LoadScene(ToString(Scene::AuthScene));
        Frames(1);
        ASSERT_EQ(Engine::SceneManager::ActiveScene(), "AuthScene");
    }

    Engine::Handle<Engine::Button> FindButton(const char* name) {
        auto object = Engine::SceneObject::Find(name);
        return object ? object->GetComponent<Engine::Button>() : Engine::Handle<Engine::Button>();
    }

    void Tap(const char* name) {
        auto button = FindButton(name);
        ASSERT_TRUE(button) << name;
        Engine::Rect r = button->sceneObject().GetComponent<Engine::RectTransform>()->ScreenRect();
        headless->InjectTap({r.x + r.w / 2, r.y + r.h / 2});
        Frames(1);
    }

    bool Loading() {
        auto ui = Auth::UIManager::Instance();
        return ui && ui->Loading();
    }
    float OverlayAlpha() { return Auth::UIManager::ProgressPanel()->BackgroundAlpha(); }

    // Runs frames until the condition holds or `limit` seconds pass; the engine time then.
    double RunUntil(const std::function<bool()>& condition, float limit) {
        for (int i = 0; i < int(limit / kStep) && !condition(); ++i) Frames(1);
        return Engine::Time::time();
    }

    std::vector<double> menuOpenedAt;
};

TEST_F(LoginScreenTest, TheScreenOffersTwoButtonsOfAtLeast88PixelsAndWaitsForATap) {
    Auth::OverrideSocialLoginProvider("Facebook");
    for (LoginMethod stored : {LoginMethod::None, LoginMethod::Offline}) {
        SCOPED_TRACE(int(stored));
        AuthManager::SetCurrentOrLastLoginMethod(stored);
        OpenLoginScreen();
        for (const char* name : {Auth::GUEST_BUTTON_NAME, Auth::FACEBOOK_BUTTON_NAME}) {
            auto button = FindButton(name);
            ASSERT_TRUE(button) << name;
            EXPECT_TRUE(button->IsInteractable());
            EXPECT_GE(button->sceneObject().GetComponent<Engine::RectTransform>()->ScreenRect().h,
                      88.0f);
        }
        RunFor(6);
        EXPECT_FALSE(Loading());
        EXPECT_TRUE(backend->calls.empty());
        EXPECT_TRUE(menuOpenedAt.empty());
        EXPECT_EQ(videos->defaultShows, 0);
        EXPECT_FALSE(AuthManager::Player());
    }
}

TEST_F(LoginScreenTest, AStoredGuestLoginRunsAtOnceUnderTheOverlayAndOpensTheMenu) {
    MakeReturningAccount("Anna", "local/1");
    AuthManager::SetCurrentOrLastLoginMethod(LoginMethod::Guest);
    // A slow backend: the login takes about 3 s, longer than the advert's 2 s.
    service->SetAnswerDelay(20);
    OpenLoginScreen();
    const double start = Engine::Time::time();

    EXPECT_TRUE(Loading());
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.3f);
    const double adAt = RunUntil([&] { return videos->defaultShows > 0; }, 5);
    EXPECT_NEAR(adAt - start, 2.0, 0.11);
    EXPECT_FALSE(AuthManager::Player());  // still logging in

    const double loggedInAt = RunUntil([] { return AuthManager::Player() != nullptr; }, 10);
    ASSERT_TRUE(AuthManager::Player());
    EXPECT_EQ(AuthManager::Player()->Name(), "Anna");
    EXPECT_TRUE(Loading());
    RunUntil([&] { return !menuOpenedAt.empty(); }, 5);
    ASSERT_EQ(menuOpenedAt.size(), 1u);
    EXPECT_NEAR(menuOpenedAt[0] - loggedInAt, 2.0, 0.11);
    EXPECT_EQ(videos->defaultShows, 1);
}

TEST_F(LoginScreenTest, TappingTheGuestButtonShowsTheOverlayAtOnceAndLoginsFallBackOffline) {
    reachability->reachable = false;
    OpenLoginScreen();
    EXPECT_FALSE(Loading());
    Tap(Auth::GUEST_BUTTON_NAME);
    const double tappedAt = Engine::Time::time();

    EXPECT_TRUE(Loading());
    EXPECT_FLOAT_EQ(OverlayAlpha(), 0.3f);
    ASSERT_TRUE(AuthManager::Player());  // offline answers inside the call
    EXPECT_EQ(AuthManager::Player()->Id(), "Offline");

    RunUntil([&] { return !menuOpenedAt.empty(); }, 5);
    ASSERT_EQ(menuOpenedAt.size(), 1u);
    EXPECT_NEAR(menuOpenedAt[0] - tappedAt, 2.0, 0.11);
    EXPECT_EQ(videos->defaultShows, 1);
    EXPECT_EQ(AuthManager::CurrentOrLastLoginMethod(), LoginMethod::Offline);
}

TEST_F(LoginScreenTest, AGuestLoginThatFailsStillOpensTheMenuWithoutAMessage) {
    backend->failures["GetRealtimeToken"] = 1;
    OpenLoginScreen();
    Tap(Auth::GUEST_BUTTON_NAME);
    RunFor(3);
    EXPECT_EQ(menuOpenedAt.size(), 1u);
    EXPECT_FALSE(AuthManager::Player());
    EXPECT_FALSE(Shared::UIManager::ErrorPanel()->Showing());
}

// The social button is there only with a provider, named after it; the repository's
// settings name none.
TEST_F(LoginScreenTest, TheSocialButtonIsOfferedOnlyWhenAProviderIsConfigured) {
    EXPECT_EQ(Auth::SocialLoginProvider(), "") << "assets/BackendSettings.json names none";
    OpenLoginScreen();
    EXPECT_TRUE(FindButton(Auth::GUEST_BUTTON_NAME));
    EXPECT_FALSE(FindButton(Auth::FACEBOOK_BUTTON_NAME));

    Auth::OverrideSocialLoginProvider("Facebook");
    OpenLoginScreen();
    auto social = FindButton(Auth::FACEBOOK_BUTTON_NAME);
    ASSERT_TRUE(social);
    EXPECT_EQ(social->Label()->text, "Log in with Facebook");
}

TEST_F(LoginScreenTest, TheSocialButtonGivesUpAfterItsTimeoutAndStaysOnTheScreen) {
    Auth::OverrideSocialLoginProvider("Facebook");
    OpenLoginScreen();
    Tap(Auth::FACEBOOK_BUTTON_NAME);
    EXPECT_TRUE(Loading());
    RunFor(Auth::LoginPanel::SOCIAL_LOGIN_TIMEOUT - 1);
    EXPECT_TRUE(Loading());
    EXPECT_FALSE(Shared::UIManager::ErrorPanel()->Showing());

    RunFor(2);
    EXPECT_FALSE(Loading());
    auto error = Shared::UIManager::ErrorPanel();
    EXPECT_TRUE(error->Showing());
    EXPECT_EQ(error->MViewModel().Message, Auth::LoginPanel::SOCIAL_UNAVAILABLE_MESSAGE);
    EXPECT_TRUE(menuOpenedAt.empty());
    EXPECT_EQ(videos->defaultShows, 0);  // no advert on this path
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "AuthScene");
    EXPECT_TRUE(backend->calls.empty());
}

// A player who starts the app on the login screen meets the same question as on the menu.
TEST_F(LoginScreenTest, TheBackKeyAsksBeforeLeavingTheAppAndNoKeepsTheScreen) {
    OpenLoginScreen();
    auto dialog = Shared::UIManager::AlertDialog();
    ASSERT_TRUE(dialog);
    auto back = [&] {
        headless->InjectBack();
        Frames(1);
        for (int i = 0; i < 8; ++i) Frames(1);  // the dialog's animation
    };
    back();
    ASSERT_TRUE(dialog->Showing());
    EXPECT_EQ(dialog->MViewModel().Title, Shared::UI::LEAVE_TITLE);
    back();  // again: only the question closes
    EXPECT_FALSE(dialog->Showing());
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "AuthScene");
    EXPECT_TRUE(runtime->Step());

    back();
    ASSERT_TRUE(dialog->Showing());
    dialog->OnClickedButton(dialog->MViewModel().Buttons.at(1).Action);  // "Yes"
    for (int i = 0; i < 8; ++i) Frames(1);
    EXPECT_FALSE(runtime->Step()) << "Yes leaves the app";
}

TEST_F(LoginScreenTest, TheBackKeyAsksNothingWhileALoginRuns) {
    OpenLoginScreen();
    Tap(Auth::GUEST_BUTTON_NAME);
    ASSERT_TRUE(Loading());
    headless->InjectBack();
    Frames(2);
    EXPECT_FALSE(Shared::UIManager::AlertDialog()->Showing());
}

}  // namespace
}  // namespace AuthTests
