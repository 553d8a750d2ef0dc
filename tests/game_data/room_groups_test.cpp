#include <gtest/gtest.h>

#include "game_data/economy/game_room_groups_info_scriptable.h"
#include "fixtures.h"
#include "platform/services/errors.h"

namespace {

GameRoomGroupsInfoScriptable LoadFixtureGroups(const TempAssets& assets) {
    Fixtures::WritePictures(assets);
    assets.Write("BoardThemes.json",
                 Fixtures::Themes(Fixtures::Theme("wood") + "," + Fixtures::Theme("stone")));
    assets.Write(
        "GameRoomGroupsInfoScriptable.json",
        Fixtures::Groups(Fixtures::Group("low", 100) + "," + Fixtures::Group("mid", 101, "stone") +
                         "," + Fixtures::Group("high", 5000)));
    return GameRoomGroupsInfoScriptable::Load(Content::LoadThemes());
}

}  // namespace

TEST(RoomGroups, LoadKeepsTheFileOrderAndResolvesEachTheme) {
    TempAssets assets;
    auto groups = LoadFixtureGroups(assets);
    auto infos = groups.GameRoomInfos();
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].Id(), "low");
    EXPECT_EQ(infos[0].RoomName(), "Room low");
    EXPECT_EQ(infos[0].BetAmount(), 100);
    EXPECT_EQ(infos[0].PlayerCount(), 0);
    EXPECT_EQ(infos[0].Theme().Id, "wood");
    EXPECT_EQ(infos[1].Theme().Id, "stone");
    EXPECT_EQ(infos[2].Id(), "high");

    // Walking the asset gives the same groups in the same order.
    std::vector<std::string> walked;
    for (const IGameRoomGroupInfo& group : groups) walked.push_back(group.Id());
    EXPECT_EQ(walked, (std::vector<std::string>{"low", "mid", "high"}));
}

TEST(RoomGroups, EveryReadOfTheListHandsOutIndependentCopies) {
    TempAssets assets;
    auto groups = LoadFixtureGroups(assets);
    auto first = groups.GameRoomInfos();
    auto second = groups.GameRoomInfos();
    first[0].SetPlayerCount(7);
    GameRoomGroupGroupInfo copy = first[0];
    copy.SetPlayerCount(9);

    EXPECT_EQ(first[0].PlayerCount(), 7);
    EXPECT_EQ(copy.PlayerCount(), 9);
    EXPECT_EQ(second[0].PlayerCount(), 0);
    EXPECT_EQ(groups.GameRoomInfos()[0].PlayerCount(), 0);
    EXPECT_EQ(groups.begin()->PlayerCount(), 0);
    // The theme is shared read-only data, not copied with the record.
    EXPECT_EQ(&first[0].Theme(), &second[0].Theme());
}

TEST(RoomGroups, HalfTheStakeDropsTheRemainder) {
    auto theme = std::make_shared<const Model::ThemeData>();
    struct Case {
        std::int32_t bet, half;
    };
    for (Case c : {Case{101, 50}, Case{100, 50}, Case{1, 0}, Case{2147483647, 1073741823}}) {
        GameRoomGroupGroupInfo group("g", "G", c.bet, theme);
        EXPECT_EQ(group.HalfBetAmount(), c.half) << "stake " << c.bet;
    }
}

TEST(RoomGroups, AGroupWithoutAThemeIsRefused) {
    EXPECT_THROW(GameRoomGroupGroupInfo("g", "G", 100, nullptr), NullReferenceError);
}
