#include "ui/game_scenes.h"

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"
#include "ui/shared_panels.h"
#include "ui/shared_ui_manager.h"
#include "ui/splash_scene.h"

namespace Shared::UI {

void RegisterGameScenes() {
    Engine::SceneManager::Register(ToString(Scene::Splash), BuildSplashScene);
}

void CreatePersistentManagers() {
    if (!GameManager::Instance())
        Engine::SceneObject::Create("GameManager")->AddComponent<GameManager>();
    if (!UIManager::Instance()) {
        Engine::Handle<Engine::SceneObject> canvas = Engine::CreateCanvas("SharedUI");
        auto alert = BuildAlertDialog(canvas);
        auto error = BuildErrorPanel(canvas);
        auto progress = BuildProgressPanel(canvas);
        canvas->AddComponent<UIManager>(alert, progress, error);
    }
}

}  // namespace Shared::UI
