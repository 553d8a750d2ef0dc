#include "game_data/bundle/content_data.h"

namespace Content {

ContentData ContentData::Load() {
    ContentData content;
    content.Themes = LoadThemes();
    content.RoomGroups = std::make_shared<const GameRoomGroupsInfoScriptable>(
        GameRoomGroupsInfoScriptable::Load(content.Themes));
    content.CoinPacks =
        std::make_shared<const Model::CoinsItemsScriptable>(Model::CoinsItemsScriptable::Load());
    content.SampleAvatars = SampleAvatarList::Load();
    content.FakePlayers = LoadFakePlayers(content.SampleAvatars);
    return content;
}

}  // namespace Content
