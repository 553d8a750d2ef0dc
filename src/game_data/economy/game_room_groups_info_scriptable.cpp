#include "game_data/economy/game_room_groups_info_scriptable.h"

#include <set>

#include "game_data/asset_reader.h"

GameRoomGroupsInfoScriptable GameRoomGroupsInfoScriptable::Load(const Model::ThemeList& themes,
                                                                const std::string& assetName) {
    using Content::AssetField;
    Content::AssetDocument document = Content::AssetDocument::Open(assetName);
    AssetField list = document.Root().Member("_gameRoomInfos");
    // The first group is the default stake of every match started without a choice.
    if (list.Size() == 0) list.Fail("must hold at least one room group");
    std::vector<GameRoomGroupGroupInfo> groups;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        AssetField entry = list.At(i);
        AssetField idField = entry.Member("_id");
        std::string id = idField.NonEmptyString();
        if (!ids.insert(id).second) idField.Fail("duplicate id \"" + id + "\"");
        std::string roomName = entry.Member("_roomName").NonEmptyString();
        AssetField betField = entry.Member("_betAmount");
        std::int32_t betAmount = betField.Int32();
        if (betAmount <= 0) betField.Fail("must be a positive number of coins");
        AssetField themeField = entry.Member("_theme");
        std::string themeId = themeField.NonEmptyString();
        auto theme = Model::FindTheme(themes, themeId);
        if (!theme) themeField.Fail("no theme with id \"" + themeId + "\"");
        groups.emplace_back(std::move(id), std::move(roomName), betAmount, std::move(theme));
    }
    return GameRoomGroupsInfoScriptable(std::move(groups));
}
