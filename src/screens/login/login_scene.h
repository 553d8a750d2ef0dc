#pragma once
#include <optional>
#include <string>
// The login screen, scene "AuthScene": a title, a card with the guest button and, only when
// a social login provider is configured (BackendSettings' SocialLoginProvider), the social
// button "Log in with <provider>"; Auth::UIManager for the overlay and LoginPanel for the
// behaviour.
//
//   Shared::UI::RegisterGameScenes();
//   Auth::RegisterLoginScene();   // after it: replaces the "AuthScene" placeholder
namespace Auth {

inline constexpr const char* GUEST_BUTTON_NAME = "GuestButton";
inline constexpr const char* FACEBOOK_BUTTON_NAME = "FacebookButton";

// Registers BuildLoginScene with Engine::SceneManager under "AuthScene".
void RegisterLoginScene();

// The configured social login provider, empty when none is (or the settings cannot be
// read). A test may set what it answers; nullopt restores the settings.
std::string SocialLoginProvider();
void OverrideSocialLoginProvider(std::optional<std::string> provider);

// Builds the screen. Makes sure the managers it needs exist first: the persistent shared
// ones, the resource manager (for the sample avatars), AuthManager and AdsManager.
void BuildLoginScene();

}  // namespace Auth
