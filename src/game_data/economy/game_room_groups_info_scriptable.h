#pragma once
// The room group asset (GameRoomGroupsInfoScriptable.json): the ordered list of stake levels.
// Each entry names its board theme by id; the loader resolves it against the theme list.
#include <string>
#include <vector>

#include "game_data/theme_data.h"
#include "game_data/economy/game_room_group_info.h"

class GameRoomGroupsInfoScriptable {
public:
    static constexpr const char* DEFAULT_FILE_NAME = "GameRoomGroupsInfoScriptable";

    using const_iterator = std::vector<GameRoomGroupGroupInfo>::const_iterator;

    GameRoomGroupsInfoScriptable() = default;
    explicit GameRoomGroupsInfoScriptable(std::vector<GameRoomGroupGroupInfo> groups)
        : _gameRoomInfos(std::move(groups)) {}

    // Fresh copies in list order on every call.
    std::vector<GameRoomGroupGroupInfo> GameRoomInfos() const { return _gameRoomInfos; }

    // Walks the asset's own records read-only; copy one to set its PlayerCount.
    const_iterator begin() const { return _gameRoomInfos.begin(); }
    const_iterator end() const { return _gameRoomInfos.end(); }
    std::size_t size() const { return _gameRoomInfos.size(); }

    // At least one group, ids unique and non-empty, stakes positive, every theme found.
    static GameRoomGroupsInfoScriptable Load(const Model::ThemeList& themes,
                                             const std::string& assetName = DEFAULT_FILE_NAME);

private:
    std::vector<GameRoomGroupGroupInfo> _gameRoomInfos;
};
