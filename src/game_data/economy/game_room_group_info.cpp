#include "game_data/economy/game_room_group_info.h"

#include "platform/services/errors.h"

GameRoomGroupGroupInfo::GameRoomGroupGroupInfo(std::string id, std::string roomName,
                                               std::int32_t betAmount,
                                               std::shared_ptr<const Model::ThemeData> theme)
    : _id(std::move(id)),
      _roomName(std::move(roomName)),
      _betAmount(betAmount),
      _theme(std::move(theme)) {
    // Theme() hands out a reference, so a group without a theme would be a crash waiting.
    if (!_theme) throw NullReferenceError("GameRoomGroupGroupInfo needs a theme");
}
