#include "play/main_scene.h"

#include "board/auto_camera_sizer.h"
#include "board/multi_player_game_over_panel.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "play/network_level_manager.h"
#include "shell/flow/scene.h"

namespace Game {

MainSceneParts BuildMainSceneParts(const std::shared_ptr<Platform::IRealtimeClient>& realtime) {
    MainSceneParts parts;
    Handle<Engine::SceneObject> cameraObject = Engine::SceneObject::Create("Main Camera");
    parts.camera = cameraObject->AddComponent<Engine::Camera>();
    cameraObject->AddComponent<AutoCameraSizer>(AutoCameraSizer::Mode::HorizontalFit);

    parts.gameHandler = Engine::SceneObject::Create("GameHandler")->AddComponent<GameHandler>();
    parts.timer = Engine::SceneObject::Create("Timer")->AddComponent<Timer>();
    // The screen registers itself first: the level manager's set-up ends by initialising it.
    parts.screen = BuildMatchScreen();
    parts.screen.uiManager->SetMultiPlayerGameOverPanel(
        MultiPlayer::BuildMultiPlayerGameOverPanel(parts.screen.canvas, realtime));
    // Inactive until an online match initialises it.
    Handle<Engine::SceneObject> network = Engine::SceneObject::Create("NetworkLevelManager");
    network->SetActive(false);
    parts.networkLevelManager = network->AddComponent<NetworkLevelManager>(parts.timer, realtime);

    LevelManager::SceneRefs refs;
    refs.GameHandler = parts.gameHandler;
    refs.UIManager = parts.screen.uiManager;
    refs.Timer = parts.timer;
    refs.NetworkLevelManager = parts.networkLevelManager;
    refs.Realtime = realtime;
    parts.levelManager =
        Engine::SceneObject::Create("LevelManager")->AddComponent<LevelManager>(refs);
    return parts;
}

void RegisterMainScene(std::shared_ptr<Platform::IRealtimeClient> realtime) {
    Engine::SceneManager::Register(ToString(Scene::MainScene),
                                   [realtime] { BuildMainSceneParts(realtime); });
}

}  // namespace Game
