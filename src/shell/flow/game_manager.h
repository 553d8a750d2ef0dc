#pragma once
// The one persistent component that changes scenes. It hands a start-up record from the
// scene that leaves to the scene that comes (each record is read once), remembers the
// selected rule variant in the preferences, owns the GameProgress of the running match and
// turns the engine's scene notifications into Scene values. The first GameManager created
// registers itself and survives scene changes; a later copy destroys its own object.
// Main thread only.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/services/errors.h"
#include "rules/rules.h"
#include "shell/event.h"
#include "shell/flow/game_progress.h"
#include "shell/flow/game_start_up_data.h"
#include "shell/flow/player_selection_start_up_data.h"
#include "shell/flow/scene.h"

class GameManager : public Engine::Component {
public:
    // Empty before the first GameManager is created and once it is destroyed.
    static Engine::Handle<GameManager> Instance();

    // Before a load is asked of the engine: the scene and the record stored for it (or the
    // empty std::any). After the engine built a scene; before it tears one down. The last
    // two parse the engine's scene name, and only when they have listeners.
    static inline Event<Scene, const std::any&> BeforeSceneLoaded;
    static inline Event<Scene> AfterSceneLoaded;
    static inline Event<Scene> SceneUnLoaded;

    // Stores `data` for `scene` when it is not empty (replacing an earlier record), fires
    // BeforeSceneLoaded, then asks the engine for the scene by its name. Storing a record
    // needs a GameManager (InvalidOperationError without one).
    static void LoadScene(Scene scene, std::any data = {},
                          LoadSceneMode mode = LoadSceneMode::Single);
    // Starts a match: keeps a copy of the record, makes its GameProgress (or a new one when
    // it has none) the current one, and loads MainScene with the record as passed.
    static void StartTheGame(const GameStartUpData& data);
    static void OpenThePlayerSelectionScene(const PlayerSelectionStartUpData& data);

    // Takes the record stored for `scene`: the next call for the same scene gives the empty
    // T. A record of another type stays stored and InvalidOperationError is thrown.
    template <class T>
    static T GetAndRemoveLoadedSceneData(Scene scene);

    // The stored "SelectedRule", or the first rule when none is stored. A stored id that
    // names no rule (a variant that was removed) falls back to the first rule and the
    // stored value is corrected. Null only when there are no rules at all.
    static const ::Rule* SelectedRule();
    static void SetSelectedRule(const ::Rule& rule);
    static const ::Rules& Rules();
    // The board size of SelectedRule; InvalidOperationError when there is no rule.
    static std::int32_t BoardSize();

    // The running match's progress, or empty. Setting a progress arranges that it is
    // cleared again once that progress terminates.
    static std::shared_ptr<::GameProgress> GameProgress() { return _gameProgress; }
    static void SetGameProgress(std::shared_ptr<::GameProgress> progress);

    // The record of the last StartTheGame (what a restart replays).
    const GameStartUpData& LastGameStartUpData() const { return _gameStartUpData; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool IsInstance() const { return Instance().Get() == this; }
    static void OnEngineSceneLoaded(const std::string& name);
    static void OnEngineSceneUnloaded(const std::string& name);

    GameStartUpData _gameStartUpData;
    std::map<Scene, std::any> _loadedSceneDataDict;
    int _sceneLoadedToken = 0;
    int _sceneUnloadedToken = 0;

    static inline Engine::Handle<GameManager> _instance;
    static inline std::shared_ptr<::GameProgress> _gameProgress;
};

template <class T>
T GameManager::GetAndRemoveLoadedSceneData(Scene scene) {
    auto manager = Instance();
    if (!manager) return T{};
    auto& dict = manager->_loadedSceneDataDict;
    auto found = dict.find(scene);
    if (found == dict.end()) return T{};
    if (found->second.type() != typeid(T))
        throw InvalidOperationError("The start-up record stored for " + ToString(scene) +
                                    " is not of the requested type");
    T data = std::any_cast<T>(std::move(found->second));
    dict.erase(found);
    return data;
}
