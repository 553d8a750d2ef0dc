#pragma once
// The match scene, built in code: what a scene editor would author for "MainScene".
#include <memory>

#include "board/match_screen.h"
#include "platform/engine/handle.h"
#include "play/level_manager.h"

namespace Engine {
class Camera;
}

namespace Game {

// The parts of a built match scene, for tests.
struct MainSceneParts {
    Handle<Engine::Camera> camera;
    Handle<Game::GameHandler> gameHandler;
    Handle<Game::Timer> timer;
    MatchScreen screen;
    Handle<NetworkLevelManager> networkLevelManager;
    Handle<LevelManager> levelManager;
};

// Builds the match scene in the current scene: the main camera fitted across the screen,
// the game handler and the turn timer, the match screen with both game-over panels, the
// network synchroniser (inactive) and, last, the level manager,
// whose creation sets the match up from the record that GameManager holds for MainScene.
// An online match plays through `realtime`.
MainSceneParts BuildMainSceneParts(const std::shared_ptr<Platform::IRealtimeClient>& realtime);
// Registers the builder as "MainScene" with Engine::SceneManager.
void RegisterMainScene(std::shared_ptr<Platform::IRealtimeClient> realtime);

}  // namespace Game
