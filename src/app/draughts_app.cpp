#include "app/draughts_app.h"

#include <exception>

#include "app/demo_scene.h"
#include "content/backend_settings.h"
#include "platform/engine/runtime.h"
#include "platform/services/audio_device.h"
#include "platform/services/file_preference_store.h"
#include "platform/services/log.h"
#include "platform/services/reachability.h"
#include "platform/services/sdl_audio_device.h"
#include "platform/services/tcp_reachability.h"
#include "rules/rules_log.h"
#include "ui/game_scenes.h"

namespace Program {

void DraughtsApp::RegisterOptions(OptionParser& parser) {
    parser.AddFlag("--offline", "play without the game server (no reachability checks)",
                   [this] { _offline = true; });
    parser.AddValue("--backend", "HOST:PORT", "the game server (default: the backend settings)",
                    [this](const std::string& value) -> std::string {
                        if (!Platform::HostPort::Parse(value)) return "expected HOST:PORT";
                        _backendAddress = value;
                        return "";
                    });
    parser.AddValue("--scene", "NAME", "start in this scene (Splash, AuthScene, DialogDemo, Demo)",
                    [this](const std::string& value) -> std::string {
                        if (value.empty()) return "expected a scene name";
                        _firstScene = value;
                        return "";
                    });
}

void DraughtsApp::ConnectServices(const AppContext& context) {
    Platform::SetPreferences(Platform::FilePreferenceStore::InDataFolder(context.dataDir));
    SetRulesLogSink([](std::string_view line) { Platform::Log(line); });

    if (!context.options.headless) {
        if (auto audio = Platform::SdlAudioDevice::Open()) Platform::SetAudio(audio);
    }

    if (_offline) {
        Platform::SetReachability(std::make_shared<Platform::OfflineReachability>());
        return;
    }
    std::string address = _backendAddress;
    if (address.empty()) {
        try {
            address = Content::BackendSettings::Load().BackendAddress;
        } catch (const std::exception& e) {
            Platform::LogWarning(std::string("No backend address, playing offline: ") + e.what());
        }
    }
    auto hostPort = Platform::HostPort::Parse(address);
    if (!hostPort) {
        Platform::SetReachability(std::make_shared<Platform::OfflineReachability>());
        return;
    }
    Platform::SetReachability(std::make_shared<Platform::TcpReachability>(*hostPort));
}

std::string DraughtsApp::RegisterScenes(const AppContext& context) {
    ConnectServices(context);
    Engine::SceneManager::Register(kDemoScene, BuildDemoScene);
    Shared::UI::RegisterGameScenes();
    if (_firstScene.empty()) return "Splash";
    if (_firstScene != "Splash" && _firstScene != kDemoScene)
        Shared::UI::CreatePersistentManagers();
    return _firstScene;
}

void DraughtsApp::Shutdown(const AppContext& context) {
    (void)context;
    // The probe's worker thread and the audio device must end before SDL does.
    Platform::SetReachability(nullptr);
    Platform::SetAudio(nullptr);
    Platform::Preferences().Save();
    SetRulesLogSink(nullptr);
}

}  // namespace Program
