// Writes pictures of the splash and the alert dialog over a scene,
// drawn headless, for looking at by eye: dialog_screens OUTPUT_DIR.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "demo/dialog_demo_scene.h"
#include "platform/engine/runtime.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "screens/game_scenes.h"

namespace {

// Runs `scene` from a fresh runtime for `frames` frames and saves the last one.
bool Shoot(const std::string& scene, int frames, const std::filesystem::path& file) {
    auto backend = std::make_unique<Engine::HeadlessBackend>();
    Engine::HeadlessBackend& headless = *backend;
    Engine::Runtime runtime(std::move(backend));
    Shared::UI::RegisterGameScenes();
    Engine::SceneManager::Register(Shared::UI::DIALOG_DEMO_SCENE, Shared::UI::BuildDialogDemoScene);
    Engine::SceneManager::LoadScene(scene);
    for (int i = 0; i < frames; ++i) {
        if (i + 1 == frames) runtime.backend().RequestScreenshot(file.string());
        runtime.Step();
    }
    const bool ok =
        headless.Screenshots().Failed().empty() && !headless.Screenshots().Written().empty();
    std::cout << (ok ? "wrote " : "FAILED ") << file.string() << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dialog_screens OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    bool ok = Shoot("Splash", 60, dir / "splash.png");  // 1 s in: the bar about 2/3
    ok = Shoot("DialogDemo", 60, dir / "alert_dialog.png") && ok;
    ok = Shoot("DialogDemo", 8, dir / "alert_dialog_opening.png") && ok;  // mid "Show"
    return ok ? 0 : 1;
}
