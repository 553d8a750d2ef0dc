#pragma once
// The custom properties that every participant of the realtime service publishes about
// itself: its backend account id and its avatar picture's address.
#include <string>

#include "platform/realtime/realtime_client.h"

namespace ExtensionFunctions {

inline constexpr const char* BACKEND_ID_KEY = "BackendId";
inline constexpr const char* AVATAR_KEY = "Avatar";

// The participant's value, or empty when it has none (or there is no participant).
std::string GetBackendId(const Platform::RealtimePlayerHandle& player);
std::string GetAvatarUrl(const Platform::RealtimePlayerHandle& player);

// Shares the value with the room through `client`, the participant's own. Only the local
// participant's properties can be set: false for anyone else, or when the service refuses.
bool SetBackendId(Platform::IRealtimeClient& client, const Platform::RealtimePlayerHandle& player,
                  const std::string& id);
bool SetAvatarUrl(Platform::IRealtimeClient& client, const Platform::RealtimePlayerHandle& player,
                  const std::string& url);

}  // namespace ExtensionFunctions
