#include "screens/menu/settings_panel.h"

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "platform/engine/handle.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"
#include "shell/pref_manager.h"
#include "sound/audio_manager.h"
#include "platform/widgets/text.h"
#include "shell/flow/game_manager.h"

namespace MainMenu {
std::string SettingsPanel::AccountLine() {
    const Model::PlayerPtr& player = Auth::AuthManager::Player();
    if (!player) return "Not logged in";
    const std::string name = player->Name().empty() ? "Player" : player->Name();
    switch (Auth::AuthManager::CurrentOrLastLoginMethod()) {
        case Auth::LoginMethod::Offline:
            return "Offline mode: " + name;
        case Auth::LoginMethod::Guest:
            return "Guest account: " + name;
        case Auth::LoginMethod::Facebook:
            return "Facebook account: " + name;
        case Auth::LoginMethod::None:
            break;
    }
    return "Playing as " + name;
}

void SettingsPanel::Show(bool animate, std::function<void()> completed) {
    if (_accountTxt) _accountTxt->text = AccountLine();
    RefreshSwitches();
    ShowHidable::Show(animate, std::move(completed));
}

void SettingsPanel::RefreshSwitches() {
    if (_soundTxt) _soundTxt->text = AudioManager::SoundOn() ? "Sound: on" : "Sound: off";
    if (_turnBoardTxt)
        _turnBoardTxt->text =
            PrefManager::GetBool(PrefKeys::TURN_BOARD_FOR_SIDE_TO_MOVE, false)
                ? "Turn the board for each player: on"
                : "Turn the board for each player: off";
}

void SettingsPanel::OnClickSound() {
    AudioManager::SetSoundOn(!AudioManager::SoundOn());
    RefreshSwitches();
}

void SettingsPanel::OnClickTurnBoard() {
    PrefManager::SetBool(PrefKeys::TURN_BOARD_FOR_SIDE_TO_MOVE,
                         !PrefManager::GetBool(PrefKeys::TURN_BOARD_FOR_SIDE_TO_MOVE, false));
    RefreshSwitches();
}

void SettingsPanel::OnClickLogOut() {
    Engine::Handle<Shared::UI::AlertDialog> dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        LogOutNow();  // nothing to ask with: as before
        return;
    }
    const bool offline =
        Auth::AuthManager::CurrentOrLastLoginMethod() == Auth::LoginMethod::Offline;
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = LOG_OUT_TITLE;
    model.Message = offline ? LOG_OUT_OFFLINE_MESSAGE : LOG_OUT_MESSAGE;
    model.Buttons.push_back({LOG_OUT_NO, nullptr});
    Engine::Handle<SettingsPanel> self = SelfAs<SettingsPanel>();
    model.Buttons.push_back({LOG_OUT_YES, [self] {
                                 if (self) self->LogOutNow();
                             }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

void SettingsPanel::LogOutNow() {
    Auth::AuthManager::LogOut();
    GameManager::LoadScene(Scene::AuthScene);
}

void SettingsPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}

}  // namespace MainMenu
