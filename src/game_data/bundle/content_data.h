#pragma once
// Every authored asset of the game in one plain bundle, loaded and cross-checked together:
// the groups' themes exist, the fake players' avatars exist. The resource manager holds one
// of these; tests and tools can load it without any scene. Backend settings are not part of
// it: they are read anew at each use (BackendSettings::Load).
#include <memory>
#include <vector>

#include "game_data/asset_location.h"
#include "game_data/fake_player_data.h"
#include "game_data/sample_avatars.h"
#include "game_data/theme_data.h"
#include "game_data/economy/coins_items_scriptable.h"
#include "game_data/economy/game_room_groups_info_scriptable.h"

namespace Content {

struct ContentData {
    Model::ThemeList Themes;
    std::shared_ptr<const GameRoomGroupsInfoScriptable> RoomGroups;
    std::shared_ptr<const Model::CoinsItemsScriptable> CoinPacks;
    SampleAvatarList SampleAvatars;
    std::vector<FakePlayerData> FakePlayers;

    // Loads from AssetsDirectory(); throws ContentError on the first bad file or field.
    static ContentData Load();
};

}  // namespace Content
