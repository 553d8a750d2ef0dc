#pragma once
// The layouts of the main menu's side panels, built in code under the menu's canvas: each
// a hidden full-screen panel with the "Show"/"Hide" animator. Each builder also wires its
// own buttons and records them in `buttons` by name.
#include <map>
#include <string>

#include "economy/room_selection/room_selection_panels.h"
#include "platform/engine/handle.h"
#include "platform/widgets/button.h"
#include "screens/menu/help_panel.h"
#include "screens/menu/settings_panel.h"
#include "screens/menu/small_panels.h"

namespace Engine {
class SceneObject;
}

namespace MainMenu {

using ButtonMap = std::map<std::string, Engine::Handle<Engine::Button>>;

// Puts a click sound on a button (the clip is loaded once per scene build).
void AddClickSound(const Engine::Handle<Engine::Button>& button);

Engine::Handle<SettingsPanel> BuildSettingsPanel(Engine::Handle<Engine::SceneObject> canvas,
                                                 ButtonMap& buttons);
Engine::Handle<HelpPanel> BuildHelpPanel(Engine::Handle<Engine::SceneObject> canvas,
                                         ButtonMap& buttons);
Engine::Handle<OfflinePanel> BuildOfflinePanel(Engine::Handle<Engine::SceneObject> canvas,
                                               ButtonMap& buttons);
Engine::Handle<BoardSelectionPanel> BuildBoardSelectionPanel(
    Engine::Handle<Engine::SceneObject> canvas, ButtonMap& buttons);
// The stake groups to play online in, without player counts (the room-selection screen,
// which its "Players online" button opens, has them). Its listener is set by the caller.
Engine::Handle<RoomSelectionPanel> BuildRoomSelectionPanel(
    Engine::Handle<Engine::SceneObject> canvas, ButtonMap& buttons);
// The menu sheet's entries call the main panel's handlers through MainMenu::UIManager.
Engine::Handle<MenuPanel> BuildMenuPanel(Engine::Handle<Engine::SceneObject> canvas,
                                         ButtonMap& buttons);

}  // namespace MainMenu
