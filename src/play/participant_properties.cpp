#include "play/participant_properties.h"

#include "platform/services/log.h"

namespace ExtensionFunctions {
namespace {

bool SetLocalProperty(const Platform::RealtimePlayerHandle& player, const char* key,
                      const std::string& value) {
    if (!player || !player->IsLocal) {
        Platform::LogWarning(std::string("Only the local participant's ") + key + " can be set");
        return false;
    }
    return Platform::RealtimeClient().SetLocalPlayerProperties({{key, value}});
}

}  // namespace

std::string GetBackendId(const Platform::RealtimePlayerHandle& player) {
    return player ? player->Property(BACKEND_ID_KEY) : std::string();
}

std::string GetAvatarUrl(const Platform::RealtimePlayerHandle& player) {
    return player ? player->Property(AVATAR_KEY) : std::string();
}

bool SetBackendId(const Platform::RealtimePlayerHandle& player, const std::string& id) {
    return SetLocalProperty(player, BACKEND_ID_KEY, id);
}

bool SetAvatarUrl(const Platform::RealtimePlayerHandle& player, const std::string& url) {
    return SetLocalProperty(player, AVATAR_KEY, url);
}

}  // namespace ExtensionFunctions
