#pragma once
// The back key (Escape) on the main menu.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "screens/leave_question.h"

namespace Engine {
class Button;
class SceneObject;
}  // namespace Engine

namespace Shared::UI {
class ShowHidable;
}

namespace MainMenu {

// Closes what is on top, one thing per press: the shared dialog when one is open, else the
// topmost open panel (the coin store, daily reward, statistics, leaderboard, help, settings,
// the menu sheet, board sizes, the offline notice) exactly as its own close button does, so
// a close by key asks for the same advert as a close by tap. With nothing open it asks
// before leaving the app. While an advert covers the screen or a game is starting, the key
// does nothing here (the advert has its own close button).
//
// A panel's close button is its Button whose object name ends in "Close", "CloseButton" or
// "Ok"; a panel without one (the main panel) is not closed by the key.
class BackKey : public Engine::Component {
public:
    static constexpr const char* LEAVE_TITLE = Shared::UI::LEAVE_TITLE;
    static constexpr const char* LEAVE_MESSAGE = Shared::UI::LEAVE_MESSAGE;
    static constexpr const char* LEAVE_NO = Shared::UI::LEAVE_NO;
    static constexpr const char* LEAVE_YES = Shared::UI::LEAVE_YES;

    // `canvas`: the menu's interface root, whose panels the key closes.
    explicit BackKey(Engine::Handle<Engine::SceneObject> canvas) : _canvas(std::move(canvas)) {}

    void OnBackKey();
    // The close button of `panel`, or empty.
    static Engine::Handle<Engine::Button> CloseButtonOf(Shared::UI::ShowHidable& panel);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // The open panel drawn last that has a close button, or null.
    Shared::UI::ShowHidable* TopmostPanel() const;
    void AskToLeave();

    Engine::Handle<Engine::SceneObject> _canvas;
    int _token = 0;
};

}  // namespace MainMenu
