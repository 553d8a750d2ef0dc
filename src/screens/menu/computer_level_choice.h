#pragma once
// The computer's level on the main menu: a small chip on the Vs Computer button.
#include "platform/engine/scene_object.h"
#include "platform/widgets/button.h"

namespace MainMenu {

// Shows the stored level ("Easy" at first); a tap moves to the next one and stores it. The
// chip sits over its parent's right end, so tapping it does not start a match.
Engine::Handle<Engine::Button> AddComputerLevelChoice(Engine::Handle<Engine::SceneObject> parent);

}  // namespace MainMenu
