#pragma once
// The main menu scene, built in code: what a scene editor would author for "MainMenu".
//
//   MainMenu::RegisterMainMenuScenes(online);   // once, with the runtime up, after the
//                                         // shared scenes (it takes over "MainMenu")
#include <map>
#include <string>

#include "platform/engine/handle.h"
#include "platform/widgets/button.h"
#include "play/online_services.h"
#include "screens/menu/main_menu_panel.h"
#include "screens/menu/main_menu_ui_manager.h"

namespace MainMenu {

// What tests reach of a built menu: the manager, the main panel and every button by name
// ("Online", "VsComputer", "VsPlayer", "Shop", "Menu", "Stats", "Leaderboard", "DailyGift",
// "FreeCoins", "Help", "Settings", "LogOut", "SettingsClose", "HelpClose", "OfflineOk",
// "Help 0".."Help 7", the menu sheet's entries "MenuStats" ... and "MenuClose").
struct MainMenuSceneParts {
    Engine::Handle<UIManager> manager;
    Engine::Handle<MainMenuPanel> panel;
    std::map<std::string, Engine::Handle<Engine::Button>> buttons;
};

// Builds the menu in the current scene (creating the persistent managers it relies on
// when they are missing); its online play goes through `online`.
MainMenuSceneParts BuildMainMenuSceneParts(const Game::OnlineServices& online);
// The registered builder: the menu, then the notice of stakes the server gave back.
void BuildMainMenuScene(const Game::OnlineServices& online);
// Registers "MainMenu", the opponent search "PlayerSelection" that its online button
// opens, and the room-selection screen "RoomSelectionScene", with Engine::SceneManager.
void RegisterMainMenuScenes(const Game::OnlineServices& online);

}  // namespace MainMenu
