#pragma once
// The record that starts the opponent search (scene PlayerSelection): the stake group, and
// whether to join a given room, any room of the group, or a private room of our own.
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "game_data/economy/game_room_group_info.h"

// Told the name of the room once the app has created one (to pass on to a friend).
using CreatedRoomListener = std::function<void(const std::string& roomName)>;

struct PlayerSelectionStartUpData {
    std::shared_ptr<const IGameRoomGroupInfo> GameRoomGroupInfo;
    bool IsPrivateRoom = false;
    std::string SelectedRoomName;  // empty: any room of the group
    CreatedRoomListener OnCreatedRoom;

    // A room name that is not empty and not only white space.
    bool IsJoinToExistingRoom() const {
        return std::any_of(SelectedRoomName.begin(), SelectedRoomName.end(),
                           [](unsigned char c) { return !std::isspace(c); });
    }
};
