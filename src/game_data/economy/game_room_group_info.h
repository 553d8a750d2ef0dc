#pragma once
// A room group: one stake level of online play with its name, id, stake and board theme.
// Every match belongs to one; the first group of the list stands in wherever none was chosen.
#include <cstdint>
#include <memory>
#include <string>

#include "game_data/theme_data.h"

class IGameRoomGroupInfo {
public:
    virtual ~IGameRoomGroupInfo() = default;

    virtual const std::string& RoomName() const = 0;
    virtual const std::string& Id() const = 0;
    virtual std::int32_t BetAmount() const = 0;
    virtual std::int32_t PlayerCount() const = 0;
    virtual const Model::ThemeData& Theme() const = 0;

    // What each player pays to play in the group: half the stake, remainder dropped (101 -> 50).
    std::int32_t HalfBetAmount() const { return BetAmount() / 2; }
};

// The group as a value: lists of groups hand out copies, so a PlayerCount set for one room
// tile never leaks into another reader's copy. The theme is shared and read-only.
class GameRoomGroupGroupInfo final : public IGameRoomGroupInfo {
public:
    GameRoomGroupGroupInfo(std::string id, std::string roomName, std::int32_t betAmount,
                           std::shared_ptr<const Model::ThemeData> theme);

    const std::string& RoomName() const override { return _roomName; }
    const std::string& Id() const override { return _id; }
    std::int32_t BetAmount() const override { return _betAmount; }
    std::int32_t PlayerCount() const override { return _playerCount; }
    const Model::ThemeData& Theme() const override { return *_theme; }
    const std::shared_ptr<const Model::ThemeData>& ThemePtr() const { return _theme; }

    // Display only: players in the group's rooms for the selected rule.
    void SetPlayerCount(std::int32_t count) { _playerCount = count; }

private:
    std::string _id;
    std::string _roomName;
    std::int32_t _betAmount;
    std::shared_ptr<const Model::ThemeData> _theme;
    std::int32_t _playerCount = 0;
};
