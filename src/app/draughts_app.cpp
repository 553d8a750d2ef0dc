#include "app/draughts_app.h"

#include "app/demo_scene.h"
#include "platform/engine/runtime.h"

namespace Program {

void DraughtsApp::RegisterOptions(OptionParser& parser) {
    (void)parser;
}

std::string DraughtsApp::RegisterScenes(const AppContext& context) {
    (void)context;
    Engine::SceneManager::Register(kDemoScene, BuildDemoScene);
    return kDemoScene;
}

}  // namespace Program
