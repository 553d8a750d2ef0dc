#pragma once
// The opponent search scene, built in code: what a scene editor would author for
// "PlayerSelection".
#include "platform/engine/handle.h"
#include "play/online_services.h"
#include "play/player_selection_panel.h"
#include "play/realtime_player_selection_manager.h"

namespace Game {

// The parts of a built search scene, for tests.
struct PlayerSelectionSceneParts {
    Engine::Handle<RealtimePlayerSelectionManager> manager;
    Engine::Handle<PlayerSelectionPanel> panel;
    Engine::Handle<Engine::Button> exitButton;
};

// Builds the search screen in the current scene: the player's card, the column of avatars
// behind the opponent slot, the exit button, the matchmaking manager and the panel.
// The search runs through `online`.
PlayerSelectionSceneParts BuildPlayerSelectionSceneParts(const OnlineServices& online);
// Registers the builder as "PlayerSelection" with Engine::SceneManager.
void RegisterPlayerSelectionScene(OnlineServices online);

}  // namespace Game
