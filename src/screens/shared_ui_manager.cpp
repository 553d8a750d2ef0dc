#include "screens/shared_ui_manager.h"

#include "platform/engine/scene_object.h"
#include "shell/connectivity_manager.h"

namespace Shared {

Engine::Handle<UIManager> UIManager::Instance() {
    UIManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Engine::Handle<UIManager>();
}

Engine::Handle<UI::ShowHidable> UIManager::CoinsItemPanel() {
    auto manager = Instance();
    return manager ? manager->_coinsItemPanel : Engine::Handle<UI::ShowHidable>();
}

Engine::Handle<UI::AlertDialog> UIManager::AlertDialog() {
    auto manager = Instance();
    return manager ? manager->_alertDialog : Engine::Handle<UI::AlertDialog>();
}

Engine::Handle<UI::ProgressPanel> UIManager::ProgressPanel() {
    auto manager = Instance();
    return manager ? manager->_progressPanel : Engine::Handle<UI::ProgressPanel>();
}

Engine::Handle<UI::ErrorPanel> UIManager::ErrorPanel() {
    auto manager = Instance();
    return manager ? manager->_errorPanel : Engine::Handle<UI::ErrorPanel>();
}

void UIManager::Awake() {
    auto current = Instance();
    if (!current) {
        _instance = SelfAs<UIManager>();
        sceneObject().DontDestroyOnLoad();
    } else if (current.Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
    }
    ConnectivityManager::Instance();
}

}  // namespace Shared
