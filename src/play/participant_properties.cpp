#include "play/participant_properties.h"

#include "platform/services/log.h"

namespace ExtensionFunctions {
namespace {

bool SetLocalProperty(Platform::IRealtimeClient& client,
                      const Platform::RealtimePlayerHandle& player, const char* key,
                      const std::string& value) {
    if (!player || !player->IsLocal) {
        Platform::LogWarning(std::string("Only the local participant's ") + key + " can be set");
        return false;
    }
    return client.SetLocalPlayerProperties({{key, value}});
}

}  // namespace

std::string GetBackendId(const Platform::RealtimePlayerHandle& player) {
    return player ? player->Property(BACKEND_ID_KEY) : std::string();
}

std::string GetAvatarUrl(const Platform::RealtimePlayerHandle& player) {
    return player ? player->Property(AVATAR_KEY) : std::string();
}

bool SetBackendId(Platform::IRealtimeClient& client, const Platform::RealtimePlayerHandle& player,
                  const std::string& id) {
    return SetLocalProperty(client, player, BACKEND_ID_KEY, id);
}

bool SetAvatarUrl(Platform::IRealtimeClient& client, const Platform::RealtimePlayerHandle& player,
                  const std::string& url) {
    return SetLocalProperty(client, player, AVATAR_KEY, url);
}

}  // namespace ExtensionFunctions
