#pragma once
// Wiring for the program: the scenes this folder builds and the persistent managers.
//
//   Shared::UI::RegisterGameScenes();   // once, with the runtime up
//   return "Splash";                    // the first scene
//
// The Splash builder creates the persistent managers itself, so calling
// CreatePersistentManagers by hand is only needed when a run starts in another scene.
namespace Shared::UI {

// Registers "Splash" with Engine::SceneManager. The splash hands over to "AuthScene", which
// the login screen registers (Auth::RegisterLoginScene).
void RegisterGameScenes();

// Creates what must outlive every scene, once: GameManager (on an object "GameManager")
// and Shared::UIManager with its panels (on a persistent Canvas "SharedUI", which also
// starts the connectivity manager). Calling it again does nothing. Needs a running engine.
void CreatePersistentManagers();

}  // namespace Shared::UI
