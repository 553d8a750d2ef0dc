#include "screens/menu/main_menu_ui_manager.h"

#include "account/auth_manager.h"
#include "screens/shared_ui_manager.h"

namespace MainMenu {

Engine::Handle<UIManager> UIManager::Instance() {
    UIManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Engine::Handle<UIManager>();
}

ITopBar* UIManager::TopBar() const {
    return dynamic_cast<ITopBar*>(_panels.topBar.Get());
}

Engine::Handle<Shared::UI::ShowHidable> UIManager::CoinsItemPanel() const {
    return _panels.coinsItemPanel ? _panels.coinsItemPanel : Shared::UIManager::CoinsItemPanel();
}

Model::PlayerPtr UIManager::Player() const {
    ITopBar* bar = TopBar();
    return bar ? bar->Player() : nullptr;
}

void UIManager::SetPlayer(Model::PlayerPtr player) {
    if (ITopBar* bar = TopBar()) bar->SetPlayer(std::move(player));
}

void UIManager::Awake() {
    _instance = SelfAs<UIManager>();
    auto daily = _panels.dailyRewardPanel;
    if (daily && !daily->Showing() && _panels.dailyRewardAvailable &&
        _panels.dailyRewardAvailable())
        daily->Show(true, nullptr);
}

void UIManager::OnEnable() {
    SetPlayer(Auth::AuthManager::Player());
    if (Player() || _loggedInToken != 0) return;
    Engine::Handle<UIManager> self = SelfAs<UIManager>();
    _loggedInToken = Auth::AuthManager::LoggedIn.Add([self] {
        if (!self) return;
        self->StopWaitingForLogin();
        self->SetPlayer(Auth::AuthManager::Player());
    });
}

void UIManager::OnDisable() {
    if (!Player()) StopWaitingForLogin();
}

void UIManager::OnDestroy() {
    StopWaitingForLogin();
    if (_instance.Get() == this) _instance = {};
}

void UIManager::StopWaitingForLogin() {
    if (_loggedInToken != 0) Auth::AuthManager::LoggedIn.Remove(_loggedInToken);
    _loggedInToken = 0;
}

}  // namespace MainMenu
