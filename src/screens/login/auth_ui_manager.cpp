#include "screens/login/auth_ui_manager.h"

#include "screens/shared_ui_manager.h"

namespace Auth {

Engine::Handle<UIManager> UIManager::Instance() {
    UIManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Engine::Handle<UIManager>();
}

Engine::Handle<Shared::UI::ProgressPanel> UIManager::ProgressPanel() {
    return Shared::UIManager::ProgressPanel();
}

bool UIManager::Loading() const {
    auto panel = ProgressPanel();
    return panel && panel->Showing();
}

void UIManager::SetLoading(bool value) {
    auto panel = ProgressPanel();
    if (!panel) return;
    if (value) {
        panel->SetBackgroundAlpha(LOADING_BACKGROUND_ALPHA);
        // Show refuses a panel that is already up; a second login start only keeps it.
        if (!panel->Showing()) panel->Show(true, nullptr);
    } else {
        panel->Hide(true, nullptr);
    }
}

void UIManager::Awake() {
    _instance = SelfAs<UIManager>();
}

}  // namespace Auth
