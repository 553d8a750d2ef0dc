// draughts-demo: the draughts program with the development scenes registered as well, so
// `draughts-demo --scene Demo` or `--scene DialogDemo` opens one of them.
#include "app/draughts_app.h"
#include "demo/demo_scene.h"
#include "demo/dialog_demo_scene.h"
#include "platform/engine/runtime.h"

namespace {

class DemoApp : public Program::DraughtsApp {
protected:
    std::string RegisterScenes(const Program::AppContext& context) override {
        std::string first = DraughtsApp::RegisterScenes(context);
        Engine::SceneManager::Register(Program::kDemoScene, Program::BuildDemoScene);
        Engine::SceneManager::Register(Shared::UI::DIALOG_DEMO_SCENE,
                                       Shared::UI::BuildDialogDemoScene);
        return first;
    }
};

}  // namespace

int main(int argc, char** argv) {
    return DemoApp().Run(argc, argv);
}
