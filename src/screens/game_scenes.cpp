#include "screens/game_scenes.h"

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/widgets/rect_transform.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"
#include "screens/shared_panels.h"
#include "screens/shared_ui_manager.h"
#include "screens/splash_scene.h"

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
