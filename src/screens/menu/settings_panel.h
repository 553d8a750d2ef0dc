#pragma once
// The settings panel of the main menu: who is logged in and how, the remove-adverts
// control, and logging out (which leaves for the login screen). Showing it refreshes the
// account line. Main thread only.
#include <functional>

#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class Text;
}

namespace MainMenu {

class SettingsPanel : public Shared::UI::ShowHidable {
public:
    explicit SettingsPanel(Engine::Handle<Engine::Text> accountTxt = {})
        : _accountTxt(std::move(accountTxt)) {}

    void Show(bool animate, std::function<void()> completed) override;

    // AuthManager's log-out, then the login screen replaces the menu.
    void OnClickLogOut();
    // A full-screen advert, then the panel hides with its animation.
    void Close();

    // "Guest account: Name", "Offline mode: Name" or "Not logged in".
    static std::string AccountLine();

private:
    Engine::Handle<Engine::Text> _accountTxt;
};

}  // namespace MainMenu
