#include "screens/menu/settings_panel.h"

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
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
    ShowHidable::Show(animate, std::move(completed));
}

void SettingsPanel::OnClickLogOut() {
    Auth::AuthManager::LogOut();
    GameManager::LoadScene(Scene::AuthScene);
}

void SettingsPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}

}  // namespace MainMenu
