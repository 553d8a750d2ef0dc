#include "screens/login/login_panel.h"

#include "ads/ads_manager.h"
#include "platform/engine/runtime.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"
#include "screens/login/auth_ui_manager.h"
#include "screens/alert_dialog.h"
#include "screens/error_panel.h"
#include "screens/leave_question.h"
#include "screens/shared_ui_manager.h"

namespace Auth {

void LoginPanel::Awake() {
    // Only a guest login can be repeated without the player; None, Offline and anything
    // unknown leave the buttons to the player.
    if (AuthManager::CurrentOrLastLoginMethod() != LoginMethod::Guest) return;
    SetLoading(true);
    StartRoutine(WaitToShowAd());
    Engine::Handle<LoginPanel> self = SelfAs<LoginPanel>();
    auto task = MakeTask<bool, BackendErrorOpt>([self](bool, BackendErrorOpt) {
        if (self) self->OnLoginCompleted();
    });
    _pending = task;  // before the call: an offline login completes inside it
    AuthManager::TryAutoLogIn(task);
}

void LoginPanel::OnEnable() {
    Engine::Handle<LoginPanel> self = SelfAs<LoginPanel>();
    _backKeyToken = Engine::Runtime::Current().AddBackKeyListener([self] {
        if (LoginPanel* panel = self.Get()) panel->OnBackKey();
    });
}

void LoginPanel::OnDisable() {
    if (_backKeyToken && Engine::Runtime::Exists())
        Engine::Runtime::Current().RemoveBackKeyListener(_backKeyToken);
    _backKeyToken = 0;
}

void LoginPanel::OnBackKey() {
    if (auto dialog = Shared::UIManager::AlertDialog(); dialog && dialog->Showing()) {
        dialog->OnClickedButton(nullptr);  // as its "No"
        return;
    }
    if (auto error = Shared::UIManager::ErrorPanel(); error && error->Showing()) {
        error->Hide(true, nullptr);
        return;
    }
    if (LoginRunning()) return;  // the overlay is up; the login ends by itself
    Shared::UI::AskToLeaveTheApp();
}

void LoginPanel::OnClickGuestBtn() {
    if (LoginRunning()) return;
    SetLoading(true);
    StartRoutine(WaitToShowAd());
    Engine::Handle<LoginPanel> self = SelfAs<LoginPanel>();
    auto task = MakeTask<BackendErrorOpt>([self](BackendErrorOpt) {
        if (self) self->OnLoginCompleted();
    });
    _pending = task;
    AuthManager::LogInAsGuest(task);
}

void LoginPanel::OnClickFacebookBtn() {
    if (LoginRunning()) return;
    SetLoading(true);
    Engine::Handle<LoginPanel> self = SelfAs<LoginPanel>();
    auto task = MakeTask<BackendErrorOpt>([self](BackendErrorOpt error) {
        if (!self) return;
        self->_pending.reset();
        self->SetLoading(false);
        if (!error)
            GameManager::LoadScene(Scene::MainMenu);
        else
            self->ShowError("Login failed", error->Message);
    });
    _pending = task;
    StartRoutine(WaitForSocialLogin(task));
    AuthManager::LogInWithFacebook(task);
}

void LoginPanel::OnLoginCompleted() {
    _pending.reset();
    StartRoutine(WaitToLoadScene());
}

void LoginPanel::OnDestroy() {
    if (_pending) _pending->SetIsCanceled(true);
    _pending.reset();
}

Engine::Routine LoginPanel::WaitToShowAd() {
    co_await Engine::Seconds(AD_DELAY);
    if (auto ads = AdsManager::Instance()) ads->ShowInterstitialAds();
}

Engine::Routine LoginPanel::WaitToLoadScene() {
    co_await Engine::Seconds(SCENE_DELAY);
    SetLoading(false);
    GameManager::LoadScene(Scene::MainMenu);
}

Engine::Routine LoginPanel::WaitForSocialLogin(AuthManager::ErrorCompletion completion) {
    co_await Engine::Seconds(SOCIAL_LOGIN_TIMEOUT);
    if (completion->IsCompleted() || completion->IsCanceled()) co_return;
    // The overlay swallows every tap: without an answer the player would be stuck under it.
    completion->SetIsCanceled(true);
    _pending.reset();
    SetLoading(false);
    ShowError("Facebook", SOCIAL_UNAVAILABLE_MESSAGE);
}

void LoginPanel::SetLoading(bool value) {
    if (auto ui = UIManager::Instance()) ui->SetLoading(value);
}

void LoginPanel::ShowError(const std::string& title, const std::string& message) {
    auto panel = Shared::UIManager::ErrorPanel();
    if (!panel) return;
    panel->SetMViewModel({title, message});
    if (!panel->Showing()) panel->Show(true, nullptr);
}

}  // namespace Auth
