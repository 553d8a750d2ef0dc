#pragma once
// The login screen, scene "AuthScene": a title, a card with the guest button and the social
// button, Auth::UIManager for the overlay and LoginPanel for the behaviour.
//
//   Shared::UI::RegisterGameScenes();
//   Auth::RegisterLoginScene();   // after it: replaces the "AuthScene" placeholder
namespace Auth {

inline constexpr const char* GUEST_BUTTON_NAME = "GuestButton";
inline constexpr const char* FACEBOOK_BUTTON_NAME = "FacebookButton";

// Registers BuildLoginScene with Engine::SceneManager under "AuthScene".
void RegisterLoginScene();

// Builds the screen. Makes sure the managers it needs exist first: the persistent shared
// ones, the resource manager (for the sample avatars), AuthManager and AdsManager.
void BuildLoginScene();

}  // namespace Auth
