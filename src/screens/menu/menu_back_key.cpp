#include "screens/menu/menu_back_key.h"

#include <string>
#include <string_view>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen_cover.h"
#include "platform/services/log.h"
#include "platform/widgets/button.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"
#include "screens/show_hidable.h"

namespace MainMenu {

using Engine::Handle;
using Engine::SceneObject;

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsCloseButtonName(const std::string& name) {
    return EndsWith(name, "Close") || EndsWith(name, "CloseButton") || EndsWith(name, "Ok");
}

Handle<Engine::Button> FindCloseButton(const SceneObject& object) {
    for (const auto& child : object.Children()) {
        if (!child->ActiveSelf()) continue;
        if (IsCloseButtonName(child->Name()))
            if (Handle<Engine::Button> button = child->GetComponent<Engine::Button>())
                return button;
        if (Handle<Engine::Button> button = FindCloseButton(*child)) return button;
    }
    return {};
}

// Every open panel with a close button at or below `object`, in drawing (tree) order.
void CollectOpenPanels(const SceneObject& object, std::vector<Shared::UI::ShowHidable*>& out) {
    if (!object.ActiveSelf()) return;
    for (const auto& component : object.Components())
        if (auto* panel = dynamic_cast<Shared::UI::ShowHidable*>(component.get()))
            if (panel->Showing() && BackKey::CloseButtonOf(*panel)) out.push_back(panel);
    for (const auto& child : object.Children()) CollectOpenPanels(*child, out);
}

}  // namespace

Handle<Engine::Button> BackKey::CloseButtonOf(Shared::UI::ShowHidable& panel) {
    return FindCloseButton(panel.sceneObject());
}

void BackKey::OnEnable() {
    Handle<BackKey> self = SelfAs<BackKey>();
    _token = Engine::Runtime::Current().AddBackKeyListener([self] {
        if (BackKey* key = self.Get()) key->OnBackKey();
    });
}

void BackKey::OnDisable() {
    if (_token && Engine::Runtime::Exists())
        Engine::Runtime::Current().RemoveBackKeyListener(_token);
    _token = 0;
}

Shared::UI::ShowHidable* BackKey::TopmostPanel() const {
    // The shared coin store lives above every scene: when open, it is on top.
    if (Handle<Shared::UI::ShowHidable> store = Shared::UIManager::CoinsItemPanel())
        if (store->Showing() && CloseButtonOf(*store)) return store.Get();
    std::vector<Shared::UI::ShowHidable*> open;
    if (_canvas) CollectOpenPanels(*_canvas, open);
    return open.empty() ? nullptr : open.back();
}

void BackKey::OnBackKey() {
    if (Engine::ScreenCover::Any()) return;
    if (_canvas)
        if (Handle<SceneObject> loading = _canvas->FindChild("LoadingScreen"))
            if (loading->ActiveSelf()) return;  // a game is starting
    Handle<Shared::UI::AlertDialog> dialog = Shared::UIManager::AlertDialog();
    if (dialog && dialog->Showing()) {
        dialog->OnClickedButton(nullptr);  // as a "No": only closes
        return;
    }
    if (Shared::UI::ShowHidable* panel = TopmostPanel()) {
        CloseButtonOf(*panel)->Click();
        return;
    }
    AskToLeave();
}

void BackKey::AskToLeave() {
    Shared::UI::AskToLeaveTheApp();
}

}  // namespace MainMenu
