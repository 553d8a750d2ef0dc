#pragma once
// The settings panel of the main menu: who is logged in and how, the remove-adverts
// control, the sound switch, the switch that turns the board for the side to move (two
// players on one device), and logging out (asked first; it leaves for the login screen).
// Showing it refreshes the account line and the switches. Main thread only.
#include <functional>

#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class Text;
}

namespace MainMenu {

class SettingsPanel : public Shared::UI::ShowHidable {
public:
    static constexpr const char* LOG_OUT_TITLE = "Log out?";
    static constexpr const char* LOG_OUT_MESSAGE =
        "You will be back on the login screen. Your account stays on the server.";
    static constexpr const char* LOG_OUT_OFFLINE_MESSAGE =
        "You will be back on the login screen. Offline coins are not kept.";
    static constexpr const char* LOG_OUT_NO = "Stay";
    static constexpr const char* LOG_OUT_YES = "Log out";

    explicit SettingsPanel(Engine::Handle<Engine::Text> accountTxt = {})
        : _accountTxt(std::move(accountTxt)) {}

    // The captions of the two switches, which say their state.
    void SetSwitchLabels(Engine::Handle<Engine::Text> sound, Engine::Handle<Engine::Text> turnBoard) {
        _soundTxt = std::move(sound);
        _turnBoardTxt = std::move(turnBoard);
    }

    void Show(bool animate, std::function<void()> completed) override;

    // Asks with the shared dialog; "Log out" logs out (LogOutNow), "Stay" only closes.
    void OnClickLogOut();
    // AuthManager's log-out, then the login screen replaces the menu.
    void LogOutNow();
    // Each tap flips the switch and keeps it as a preference.
    void OnClickSound();
    void OnClickTurnBoard();
    // A full-screen advert, then the panel hides with its animation.
    void Close();

    // "Guest account: Name", "Offline mode: Name" or "Not logged in".
    static std::string AccountLine();

private:
    void RefreshSwitches();

    Engine::Handle<Engine::Text> _accountTxt;
    Engine::Handle<Engine::Text> _soundTxt;
    Engine::Handle<Engine::Text> _turnBoardTxt;
};

}  // namespace MainMenu
