#pragma once
// The app's six scenes. A scene is loaded by its enumerator's text and a loaded scene's
// name is read back by parsing that text, so the registered scene names are exactly these.
#include <cstdint>
#include <string>
#include <string_view>

enum class Scene : std::int32_t {
    Splash = 0,
    AuthScene = 1,
    MainMenu = 2,
    RoomSelectionScene = 3,
    PlayerSelection = 4,
    MainScene = 5,
};

// How a scene load treats the current scene. The engine keeps one scene at a time, so
// Single is the only mode it offers; Additive is refused with InvalidOperationError.
enum class LoadSceneMode : std::int32_t { Single = 0, Additive = 1 };

// "MainScene" for Scene::MainScene.
std::string ToString(Scene scene);
// The scene with exactly this name (case-sensitive); throws std::invalid_argument for any
// other text.
Scene ParseScene(std::string_view name);
