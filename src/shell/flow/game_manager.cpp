#include "shell/flow/game_manager.h"

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "shell/pref_manager.h"

Engine::Handle<GameManager> GameManager::Instance() {
    GameManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Engine::Handle<GameManager>();
}

void GameManager::Awake() {
    auto current = Instance();
    if (!current) {
        _instance = SelfAs<GameManager>();
        sceneObject().DontDestroyOnLoad();
    } else if (current.Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
    }
}

void GameManager::OnEnable() {
    // A copy on its way out must not answer the engine's notifications as well.
    if (!IsInstance() || _sceneLoadedToken != 0) return;
    _sceneLoadedToken = Engine::SceneManager::AddSceneLoaded(&GameManager::OnEngineSceneLoaded);
    _sceneUnloadedToken =
        Engine::SceneManager::AddSceneUnloaded(&GameManager::OnEngineSceneUnloaded);
}

void GameManager::OnDisable() {
    if (_sceneLoadedToken != 0) Engine::SceneManager::RemoveListener(_sceneLoadedToken);
    if (_sceneUnloadedToken != 0) Engine::SceneManager::RemoveListener(_sceneUnloadedToken);
    _sceneLoadedToken = _sceneUnloadedToken = 0;
}

void GameManager::OnEngineSceneLoaded(const std::string& name) {
    if (AfterSceneLoaded.HasListeners()) AfterSceneLoaded.Invoke(ParseScene(name));
}

void GameManager::OnEngineSceneUnloaded(const std::string& name) {
    if (SceneUnLoaded.HasListeners()) SceneUnLoaded.Invoke(ParseScene(name));
}

void GameManager::LoadScene(Scene scene, std::any data, LoadSceneMode mode) {
    if (mode != LoadSceneMode::Single)
        throw InvalidOperationError("Only single scene loads are supported");
    if (data.has_value()) {
        auto manager = Instance();
        if (!manager)
            throw InvalidOperationError("No GameManager to hand the start-up record of " +
                                        ToString(scene) + " to");
        manager->_loadedSceneDataDict[scene] = data;
    }
    if (BeforeSceneLoaded.HasListeners()) BeforeSceneLoaded.Invoke(scene, data);
    Engine::SceneManager::LoadScene(ToString(scene));
}

void GameManager::StartTheGame(const GameStartUpData& data) {
    if (auto manager = Instance()) manager->_gameStartUpData = data;
    SetGameProgress(data.GameProgress ? data.GameProgress : std::make_shared<::GameProgress>());
    LoadScene(Scene::MainScene, data, LoadSceneMode::Single);
}

void GameManager::OpenThePlayerSelectionScene(const PlayerSelectionStartUpData& data) {
    LoadScene(Scene::PlayerSelection, data, LoadSceneMode::Single);
}

void GameManager::SetGameProgress(std::shared_ptr<::GameProgress> progress) {
    _gameProgress = progress;
    if (!progress) return;
    std::weak_ptr<::GameProgress> weak = progress;
    progress->Terminated.Add([weak](::GameProgress&) {
        // Only the match that ended: an older progress terminated late must not clear the
        // progress of the match that replaced it.
        if (_gameProgress && _gameProgress == weak.lock()) _gameProgress.reset();
    });
}

const ::Rules& GameManager::Rules() {
    return ::Rules::Default();
}

const ::Rule* GameManager::SelectedRule() {
    const ::Rules& rules = Rules();
    if (rules.size() == 0) return nullptr;
    const ::Rule& first = rules[0];
    const std::string stored = PrefManager::GetString(PrefKeys::SELECTED_RULE, first.Id());
    if (const ::Rule* rule = rules.Find(stored)) return rule;
    Platform::LogWarning("The stored rule variant \"" + stored + "\" does not exist; using \"" +
                         first.Id() + "\" instead");
    PrefManager::SetString(PrefKeys::SELECTED_RULE, first.Id());
    return &first;
}

void GameManager::SetSelectedRule(const ::Rule& rule) {
    PrefManager::SetString(PrefKeys::SELECTED_RULE, rule.Id());
}

std::int32_t GameManager::BoardSize() {
    const ::Rule* rule = SelectedRule();
    if (!rule) throw InvalidOperationError("There is no rule variant to play");
    return rule->BoardSize();
}
