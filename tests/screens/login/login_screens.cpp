// Writes pictures of the login screen, drawn headless, for looking at by eye:
// login_screens OUTPUT_DIR. One with the buttons, one under the overlay after a guest tap.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "account/auth_manager.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/services/reachability.h"
#include "platform/widgets/rect_transform.h"
#include "screens/game_scenes.h"
#include "screens/login/login_scene.h"

namespace {

bool Shoot(bool tapGuest, const std::filesystem::path& file) {
    auto backend = std::make_unique<Engine::HeadlessBackend>();
    Engine::HeadlessBackend& headless = *backend;
    Engine::Runtime runtime(std::move(backend));
    Shared::UI::RegisterGameScenes();
    Auth::RegisterLoginScene();
    Engine::SceneManager::Register("MainMenu", [] {});
    Engine::SceneManager::LoadScene("AuthScene");
    for (int i = 0; i < 5; ++i) runtime.Step();
    if (tapGuest) {
        auto button = Engine::SceneObject::Find(Auth::GUEST_BUTTON_NAME);
        Engine::Rect r = button->GetComponent<Engine::RectTransform>()->ScreenRect();
        headless.InjectTap({r.x + r.w / 2, r.y + r.h / 2});
        for (int i = 0; i < 30; ++i) runtime.Step();  // past the overlay's "Show"
    }
    runtime.backend().RequestScreenshot(file.string());
    runtime.Step();
    const bool ok =
        headless.Screenshots().Failed().empty() && !headless.Screenshots().Written().empty();
    std::cout << (ok ? "wrote " : "FAILED ") << file.string() << "\n";
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: login_screens OUTPUT_DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
    Platform::SetReachability(std::make_shared<Platform::OfflineReachability>());
    Auth::AuthManager::SetDeviceIdSource([] { return std::string("screenshot-device"); });
    bool ok = Shoot(false, dir / "login.png");
    ok = Shoot(true, dir / "login_loading.png") && ok;
    return ok ? 0 : 1;
}
