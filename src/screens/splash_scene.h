#pragma once
// The first scene: the green table, the game's title over a small board, and the loading
// bar that SceneLoaderAsync fills before the next scene takes over. It also creates the
// persistent managers, so every run has them from its first frame.
namespace Shared::UI {

// The scene the splash hands over to, and how long it shows at least.
inline constexpr const char* SPLASH_NEXT_SCENE = "AuthScene";
inline constexpr float SPLASH_MIN_LOAD_TIME = 1.5f;  // seconds

void BuildSplashScene();

}  // namespace Shared::UI
