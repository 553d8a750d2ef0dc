#pragma once
// The room-selection screen, built in code: what a scene editor would author for
// "RoomSelectionScene", and the tile template both room panels use.
#include <memory>
#include "economy/room_selection/room_selection_panels.h"

#include "platform/engine/handle.h"
#include "platform/realtime/realtime_client.h"

namespace Engine {
class Button;
}

namespace RoomSelection {

struct RoomSelectionSceneParts {
    Engine::Handle<UIManager> manager;
    Engine::Handle<RoomSelectionPanel> panel;
    Engine::Handle<Engine::Button> backButton;
};

// A tile in the game's look under `parent` (a list layout): a card with the group's name,
// its player count, and its stake with a coin; a tap on it is OnClick.
Engine::Handle<GameRoomGroupTileUI> MakeGameRoomGroupTile(
    Engine::Handle<Engine::SceneObject> parent);

// The screen: a title, one tile per room group with live player counts, the coin store for
// the dialog's "Yes", and a back button to the main menu.
// `realtime` gives the player counts.
RoomSelectionSceneParts BuildRoomSelectionSceneParts(
    const std::shared_ptr<Platform::IRealtimeClient>& realtime);
// Registers the screen as "RoomSelectionScene" with Engine::SceneManager.
void RegisterRoomSelectionScene(std::shared_ptr<Platform::IRealtimeClient> realtime);

}  // namespace RoomSelection
