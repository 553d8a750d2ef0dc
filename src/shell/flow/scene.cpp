#include "shell/flow/scene.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::array<std::pair<Scene, std::string_view>, 6> kNames{{
    {Scene::Splash, "Splash"},
    {Scene::AuthScene, "AuthScene"},
    {Scene::MainMenu, "MainMenu"},
    {Scene::RoomSelectionScene, "RoomSelectionScene"},
    {Scene::PlayerSelection, "PlayerSelection"},
    {Scene::MainScene, "MainScene"},
}};

}  // namespace

std::string ToString(Scene scene) {
    for (const auto& [value, name] : kNames)
        if (value == scene) return std::string(name);
    // A value cast from an integer outside the enumeration.
    return std::to_string(static_cast<std::int32_t>(scene));
}

Scene ParseScene(std::string_view name) {
    for (const auto& [value, text] : kNames)
        if (text == name) return value;
    throw std::invalid_argument("Requested value '" + std::string(name) +
                                "' was not found in Scene");
}
