#include "app/draughts_app.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "content/resource_manager.h"
#include "economy/notification_manager.h"
#include "game_data/backend_settings.h"
#include "game_data/bundle/content_data.h"
#include "platform/backend/backend_access.h"
#include "platform/backend/http/http_backend_client.h"
#include "platform/backend/in_process_backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/notifications/local_notifications.h"
#include "platform/realtime/websocket_realtime_client.h"
#include "platform/services/audio_device.h"
#include "platform/services/device_id.h"
#include "platform/services/file_preference_store.h"
#include "platform/services/log.h"
#include "platform/services/reachability.h"
#include "platform/services/sdl_audio_device.h"
#include "platform/services/tcp_reachability.h"
#include "play/game_archive.h"
#include "play/local_match_start.h"
#include "play/main_scene.h"
#include "play/online_services.h"
#include "play/realtime_network_manager.h"
#include "rules/rules.h"
#include "rules/rules_log.h"
#include "screens/game_scenes.h"
#include "screens/games/games_scene.h"
#include "screens/login/login_scene.h"
#include "screens/menu/main_menu_scene.h"
#include "search/position.h"
#include "search/variant.h"
#include "shell/connectivity_manager.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"
#include "sound/audio_manager.h"

namespace Program {
namespace {

// Every rule id, for the message about an unknown one.
std::string RuleIds() {
    std::string ids;
    for (const ::Rule& rule : ::Rules::Default()) ids += (ids.empty() ? "" : ", ") + rule.Id();
    return ids;
}

}  // namespace

void DraughtsApp::RegisterOptions(OptionParser& parser) {
    parser.AddFlag("--offline", "play without the game server (no reachability checks)",
                   [this] { _offline = true; });
    parser.AddValue("--backend", "HOST:PORT", "the game server (default: the backend settings)",
                    [this](const std::string& value) -> std::string {
                        if (Platform::HttpBackendClient::BaseUrlFor(value).empty())
                            return "--backend needs HOST:PORT, not \"" + value + "\"";
                        _backendAddress = value;
                        return "";
                    });
    parser.AddFlag("--in-process-backend",
                   "accounts kept in this run's memory instead of the game server (for tests)",
                   [this] { _inProcessBackend = true; });
    parser.AddValue("--scene", "NAME",
                    "start in this scene (Splash, AuthScene, MainMenu, GamesScene)",
                    [this](const std::string& value) -> std::string {
                        if (value.empty()) return "expected a scene name";
                        _firstScene = value;
                        return "";
                    });
    parser.AddValue(
        "--start-match", "MODE", "open a match on this device at once: vs-computer or vs-player",
        [this](const std::string& value) -> std::string {
            if (!Game::ParseLocalMatchMode(value))
                return "--start-match needs vs-computer or vs-player, not \"" + value + "\"";
            _startMatch = value;
            return "";
        });
    parser.AddValue(
        "--rule", "RULE_ID", "the rule variant of --start-match (default: the last one)",
        [this](const std::string& value) -> std::string {
            try {
                if (!::Rules::Default().Find(value))
                    return "--rule: unknown rule \"" + value + "\" (one of: " + RuleIds() + ")";
            } catch (const std::exception& e) {
                return std::string("--rule: the rules cannot be read: ") + e.what();
            }
            _ruleId = value;
            return "";
        });
    parser.AddValue("--position", "FEN",
                    "the position --start-match starts from (B:W1,K3:B31: side to move, then "
                    "White's and Black's squares)",
                    [this](const std::string& value) -> std::string {
                        if (value.empty()) return "--position needs a FEN";
                        _position = value;
                        return "";
                    });
    parser.AddValue("--import", "FILE.pdn",
                    "open a PDN game in the Games screen's replay (one that does not read: "
                    "its line on stderr, exit status 1)",
                    [this](const std::string& value) -> std::string {
                        if (value.empty()) return "--import needs a PDN file";
                        _importFile = value;
                        return "";
                    });
    parser.AddValue("--as", "COLOUR", "the local player's side in --start-match: black or white",
                    [this](const std::string& value) -> std::string {
                        if (value != "white" && value != "black")
                            return "--as needs black or white, not \"" + value + "\"";
                        _asWhite = value == "white";
                        _asGiven = true;
                        return "";
                    });
}

void DraughtsApp::ConnectServices(const AppContext& context) {
    Platform::SetPreferences(Platform::FilePreferenceStore::InDataFolder(context.dataDir));
    Platform::SetNotificationsDataFolder(context.dataDir);
    Game::SetGamesFolder(std::filesystem::path(context.dataDir) / "games");
    Auth::AuthManager::SetDeviceIdSource(
        [dir = context.dataDir] { return Platform::DeviceId(dir); });
    SetRulesLogSink([](std::string_view line) { Platform::Log(line); });

    if (!context.options.headless) {
        if (auto audio = Platform::SdlAudioDevice::Open()) Platform::SetAudio(audio);
    }

    ConnectBackend();
}

void DraughtsApp::ConnectBackend() {
    if (_inProcessBackend && !_backendAddress.empty())
        throw std::invalid_argument("--backend and --in-process-backend cannot be given together");
    // The backend is always set here, so nothing falls back to the in-process one unasked.
    if (_inProcessBackend) {
        Platform::SetGameBackend(std::make_shared<Platform::InProcessBackend>());
        Platform::Log("Game backend: in process (accounts last for this run)");
        Platform::SetReachability(_offline ? std::shared_ptr<Platform::Reachability>(
                                                 std::make_shared<Platform::OfflineReachability>())
                                           : std::make_shared<Platform::AlwaysOnReachability>());
        return;
    }
    std::string address = _backendAddress;
    if (address.empty()) {
        try {
            address = Content::BackendSettings::Load().BackendAddress;
        } catch (const std::exception& e) {
            Platform::LogWarning(std::string("No game server address, playing offline: ") +
                                 e.what());
        }
    }
    Platform::HttpBackendClient::Options backend;
    backend.baseUrl = Platform::HttpBackendClient::BaseUrlFor(address);
    // Without an address every call fails at once, and the login plays offline.
    Platform::SetGameBackend(std::make_shared<Platform::HttpBackendClient>(backend));
    auto hostPort = Platform::HostPort::Parse(address);
    if (_offline || backend.baseUrl.empty() || !hostPort) {
        if (!_offline)
            Platform::LogWarning("The game server address \"" + address + "\" is not HOST:PORT");
        Platform::SetReachability(std::make_shared<Platform::OfflineReachability>());
        return;
    }
    Platform::Log("Game server: " + backend.baseUrl);
    Platform::SetReachability(std::make_shared<Platform::TcpReachability>(*hostPort));
    // The realtime service lives in the same server, at /v1/realtime.
    Platform::WebSocketRealtimeSettings realtime;
    realtime.Host = hostPort->host;
    realtime.Port = hostPort->port;
    _realtime = std::make_shared<Platform::WebSocketRealtimeClient>(realtime);
}

std::string DraughtsApp::PrepareStartMatch() {
    Shared::UI::CreatePersistentManagers();
    ResourceManager::Create();
    AudioManager::Create();
    if (!AdsManager::Instance())
        Engine::SceneObject::Create("AdsManager")->AddComponent<AdsManager>();
    if (!Auth::AuthManager::Instance())
        Engine::SceneObject::Create("AuthManager")->AddComponent<Auth::AuthManager>();

    // Until the login exists, every match is played by a fresh offline account.
    Auth::AuthManager::SetPlayer(Auth::AuthManager::CreateOfflinePlayer());
    if (!_ruleId.empty()) GameManager::SetSelectedRule(*::Rules::Default().Find(_ruleId));

    const Game::LocalMatchMode mode = *Game::ParseLocalMatchMode(_startMatch);
    GameStartUpData data =
        Game::MakeLocalStartUpData(mode, _asWhite ? ::UnitType::White : ::UnitType::Black);
    if (!_position.empty()) {
        // Checked now, so a bad FEN is a bad command line rather than an empty match.
        const ::Rule* rule = GameManager::SelectedRule();
        if (!rule) throw std::invalid_argument("--position: there is no rule variant");
        try {
            (void)Search::FromFen(Search::Variant(*rule), _position);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("--position: " + std::string(e.what()));
        }
        data.StartPosition = _position;
    }
    Game::StartLocalMatch(data, ConnectivityManager::HasConnection());
    return ToString(Scene::MainScene);
}

std::string DraughtsApp::PrepareImport() {
    std::shared_ptr<Games::GameReplay> replay;
    try {
        replay = std::make_shared<Games::GameReplay>(
            Games::LoadGameFile(_importFile, ::Rules::Default()));
    } catch (const Games::GameFileError& e) {
        throw std::runtime_error(std::string("--import: ") + e.what());
    }
    Shared::UI::CreatePersistentManagers();
    Games::GamesScreen::OpenOnStart(std::move(replay));
    return Games::GAMES_SCENE;
}

std::string DraughtsApp::RegisterScenes(const AppContext& context) {
    // Every screen stands on the rules and the authored content: when they cannot be read,
    // say why now and stop, instead of opening screens that stay blank.
    try {
        (void)::Rules::Default();
        (void)Content::ContentData::Load();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the game cannot start: ") + e.what());
    }
    ConnectServices(context);
    Shared::UI::RegisterGameScenes();
    Auth::RegisterLoginScene();
    // The one realtime client and the manager that connects it after a login, handed to
    // the scenes that play online.
    Game::OnlineServices online;
    online.realtime = _realtime;
    online.network = _network = Game::RealtimeNetworkManager::Create(_realtime);
    MainMenu::RegisterMainMenuScenes(online);
    NotificationManager::Create();
    Game::RegisterMainScene(_realtime);
    Games::RegisterGamesScene();
    if (!_importFile.empty()) {
        if (!_startMatch.empty() || !_firstScene.empty())
            throw std::invalid_argument("--import goes with neither --start-match nor --scene");
        return PrepareImport();
    }
    if (!_startMatch.empty()) {
        if (!_firstScene.empty())
            throw std::invalid_argument("--start-match and --scene cannot be given together");
        try {
            return PrepareStartMatch();
        } catch (const std::invalid_argument&) {
            throw;
        } catch (const std::exception& e) {
            // Reported like a bad first scene: a clear line instead of an abort.
            throw std::invalid_argument(std::string("cannot start the match: ") + e.what());
        }
    }
    if (!_ruleId.empty() || _asGiven || !_position.empty())
        throw std::invalid_argument("--rule, --as and --position go with --start-match");
    if (_firstScene.empty()) return "Splash";
    if (_firstScene != "Splash") Shared::UI::CreatePersistentManagers();
    return _firstScene;
}

void DraughtsApp::Shutdown(const AppContext& context) {
    (void)context;
    // The probe's worker thread and the audio device must end before SDL does. The realtime
    // client's thread ends with its last holder, in the runtime's teardown before SDL's.
    _realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
    _network = {};
    Platform::SetReachability(nullptr);
    Platform::SetGameBackend(nullptr);  // joins the HTTP worker; nothing waits on it any more
    Platform::SetAudio(nullptr);
    Platform::Preferences().Save();
    SetRulesLogSink(nullptr);
}

}  // namespace Program
