#include "shell/flow/game_start_up_data.h"

namespace {
// The participant property that carries the avatar address.
constexpr char AVATAR_PROPERTY[] = "Avatar";
}  // namespace

GameStartUpData::PlayerData GameStartUpData::PlayerData::FromRealtimePlayer(
    const Platform::RealtimePlayerHandle& player) {
    PlayerData data;
    if (!player) return data;
    data.Name = player->NickName;
    data.AvatarUrl = player->Property(AVATAR_PROPERTY);
    data.RealtimePlayer = player;
    return data;
}
