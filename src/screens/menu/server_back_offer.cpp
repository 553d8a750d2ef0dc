#include "screens/menu/server_back_offer.h"

#include "account/auth_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen_cover.h"
#include "platform/services/log.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"
#include "shell/connectivity_manager.h"
#include "shell/flow/game_manager.h"

namespace MainMenu {

void ServerBackOffer::Update() {
    if (_offered) return;
    if (Auth::AuthManager::CurrentOrLastLoginMethod() != Auth::LoginMethod::Offline) return;
    if (!ConnectivityManager::HasConnection()) return;
    // Not over something else: it waits until the screen is free.
    if (Engine::ScreenCover::Any()) return;
    if (_loadingScreen && _loadingScreen->ActiveSelf()) return;
    Engine::Handle<Shared::UI::AlertDialog> dialog = Shared::UIManager::AlertDialog();
    if (!dialog || dialog->Showing()) return;
    _offered = true;
    Platform::Log("The game server can be reached again: the offline player is offered a login");
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = TITLE;
    model.Message = MESSAGE;
    model.Buttons.push_back({NOT_NOW, nullptr});
    model.Buttons.push_back({LOG_IN, [] { LogInToTheServer(); }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

void ServerBackOffer::LogInToTheServer() {
    Auth::AuthManager::LogOut();
    // The login screen repeats a stored guest login at once.
    Auth::AuthManager::SetCurrentOrLastLoginMethod(Auth::LoginMethod::Guest);
    GameManager::LoadScene(Scene::AuthScene);
}

}  // namespace MainMenu
