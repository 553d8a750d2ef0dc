// Every kind of bad asset must stop the load with a message that says which file and which
// field, so whoever edits the data can fix it without reading code.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "game_data/backend_settings.h"
#include "game_data/content_error.h"
#include "game_data/fake_player_data.h"
#include "game_data/sample_avatars.h"
#include "game_data/theme_data.h"
#include "game_data/economy/coins_items_scriptable.h"
#include "game_data/economy/game_room_groups_info_scriptable.h"
#include "fixtures.h"

namespace {

using Fixtures::Coin;
using Fixtures::Coins;
using Fixtures::Group;
using Fixtures::Groups;
using Fixtures::Theme;
using Fixtures::Themes;

enum class Loader { Themes, Groups, Coins, Avatars, FakePlayers, Backend };

struct Case {
    const char* what;
    const char* file;                 // asset file the case writes (or leaves out)
    std::optional<std::string> text;  // none: the file is missing
    Loader loader;
    const char* field;    // expected ContentError::Field()
    const char* problem;  // fragment of the message
};

void Load(Loader loader) {
    switch (loader) {
        case Loader::Themes:
            Content::LoadThemes();
            break;
        case Loader::Groups:
            GameRoomGroupsInfoScriptable::Load(Content::LoadThemes());
            break;
        case Loader::Coins:
            Model::CoinsItemsScriptable::Load();
            break;
        case Loader::Avatars:
            Content::SampleAvatarList::Load();
            break;
        case Loader::FakePlayers:
            Content::LoadFakePlayers(Content::SampleAvatarList::Load());
            break;
        case Loader::Backend:
            Content::BackendSettings::Load();
            break;
    }
}

const std::string TWO_SLOTS = R"({"slots": [[0, 0], [1, 0]]})";

std::vector<Case> Cases() {
    return {
        {"missing file", "CoinsItemsScriptable.json", std::nullopt, Loader::Coins, "",
         "cannot open"},
        {"bad JSON", "CoinsItemsScriptable.json", R"({"_coinItems": [)", Loader::Coins, "",
         "not valid JSON"},
        {"root is not an object", "BackendSettings.json", "[1, 2]", Loader::Backend, "",
         "expected an object, found array"},
        {"missing list", "GameRoomGroupsInfoScriptable.json", "{}", Loader::Groups,
         "_gameRoomInfos", "missing"},
        {"missing field", "GameRoomGroupsInfoScriptable.json",
         Groups(Group("a", 100) + R"(, {"_id": "b", "_roomName": "B", "_theme": "wood"})"),
         Loader::Groups, "_gameRoomInfos[1]._betAmount", "missing"},
        {"wrong type: text for a number", "CoinsItemsScriptable.json",
         R"({"_coinItems": [{"_id": 1, "_name": "A", "_value": "lots", "Icon": "art/pack.png"}]})",
         Loader::Coins, "_coinItems[0]._value", "expected a number, found string"},
        {"wrong type: list for a list of groups", "GameRoomGroupsInfoScriptable.json",
         R"({"_gameRoomInfos": {"a": 1}})", Loader::Groups, "_gameRoomInfos",
         "expected a list, found object"},
        {"fractional stake", "GameRoomGroupsInfoScriptable.json",
         R"({"_gameRoomInfos": [{"_id": "a", "_roomName": "A", "_betAmount": 1.5, "_theme": "wood"}]})",
         Loader::Groups, "_gameRoomInfos[0]._betAmount", "expected a whole number"},
        {"stake beyond 32 bits", "GameRoomGroupsInfoScriptable.json",
         Groups(Group("a", 1) + "," +
                R"({"_id": "b", "_roomName": "B", "_betAmount": 3000000000, "_theme": "wood"})"),
         Loader::Groups, "_gameRoomInfos[1]._betAmount", "does not fit in 32 bits"},
        {"negative stake", "GameRoomGroupsInfoScriptable.json", Groups(Group("a", -5)),
         Loader::Groups, "_gameRoomInfos[0]._betAmount", "positive"},
        {"no groups", "GameRoomGroupsInfoScriptable.json", Groups(""), Loader::Groups,
         "_gameRoomInfos", "at least one"},
        {"duplicate group id", "GameRoomGroupsInfoScriptable.json",
         Groups(Group("a", 100) + "," + Group("b", 200) + "," + Group("a", 300)), Loader::Groups,
         "_gameRoomInfos[2]._id", "duplicate id \"a\""},
        {"empty group id", "GameRoomGroupsInfoScriptable.json", Groups(Group("", 100)),
         Loader::Groups, "_gameRoomInfos[0]._id", "must not be empty"},
        {"unknown theme", "GameRoomGroupsInfoScriptable.json", Groups(Group("a", 100, "glass")),
         Loader::Groups, "_gameRoomInfos[0]._theme", "no theme with id \"glass\""},
        {"duplicate coin id", "CoinsItemsScriptable.json",
         Coins(Coin(1, "A", 10) + "," + Coin(1, "B", 20)), Loader::Coins, "_coinItems[1]._id",
         "duplicate id 1"},
        {"coin pack worth nothing", "CoinsItemsScriptable.json", Coins(Coin(1, "A", 0)),
         Loader::Coins, "_coinItems[0]._value", "positive"},
        {"icon of the wrong type", "CoinsItemsScriptable.json",
         R"({"_coinItems": [{"_id": 1, "_name": "A", "_value": 5, "Icon": 7}]})", Loader::Coins,
         "_coinItems[0].Icon", "expected a string"},
        {"icon file missing", "CoinsItemsScriptable.json",
         R"({"_coinItems": [{"_id": 1, "_name": "A", "_value": 5, "Icon": "art/none.png"}]})",
         Loader::Coins, "_coinItems[0].Icon", "\"art/none.png\" not found"},
        {"duplicate theme id", "BoardThemes.json", Themes(Theme("wood") + "," + Theme("wood")),
         Loader::Themes, "themes[1].id", "duplicate id \"wood\""},
        {"bad colour", "BoardThemes.json", Themes(Theme("wood", "", R"({"colour": "#8B5A2"})")),
         Loader::Themes, "themes[0].squares.dark.colour", "expected a colour"},
        {"too few tray slots", "BoardThemes.json", Themes(Theme("wood", TWO_SLOTS)), Loader::Themes,
         "themes[0].trays.black", "has 2 slots, needs at least 30"},
        {"tray both listed and a grid", "BoardThemes.json",
         Themes(Theme("wood", R"({"slots": [], "grid": {}})")), Loader::Themes,
         "themes[0].trays.black", "either"},
        {"tray grid with no columns", "BoardThemes.json",
         Themes(Theme("wood",
                      R"({"grid": {"origin": [0, 0], "columns": 0, "rows": 3, "step": [1, 1]}})")),
         Loader::Themes, "themes[0].trays.black.grid.columns", "between 1 and 100"},
        {"slot that is not a point", "BoardThemes.json",
         Themes(Theme("wood", R"({"slots": [[0, 0], [1]]})")), Loader::Themes,
         "themes[0].trays.black.slots[1]", "expected [x, y]"},
        {"square picture missing", "BoardThemes.json",
         Themes(Theme("wood", "", R"({"colour": "#8B5A2B", "picture": "art/oak.png"})")),
         Loader::Themes, "themes[0].squares.dark.picture", "not found"},
        {"picture outside the assets folder", "BoardThemes.json",
         Themes(Theme("wood", "", R"({"colour": "#8B5A2B", "picture": "../secret.png"})")),
         Loader::Themes, "themes[0].squares.dark.picture", "inside the assets folder"},
        {"absolute picture path", "BoardThemes.json",
         Themes(Theme("wood", "", R"({"colour": "#8B5A2B", "picture": "/etc/passwd"})")),
         Loader::Themes, "themes[0].squares.dark.picture", "relative"},
        {"avatar list empty", "SampleAvatars.json", R"({"avatars": []})", Loader::Avatars,
         "avatars", "at least one"},
        {"avatar picture missing", "SampleAvatars.json",
         R"({"avatars": ["art/a0.png", "art/zz.png"]})", Loader::Avatars, "avatars[1]",
         "not found"},
        {"fake player avatar out of range", "FakePlayers.json",
         R"({"fakePlayers": [{"name": "A", "avatarUrl": "local/1"}, {"name": "B", "avatarUrl": "local/3"}]})",
         Loader::FakePlayers, "fakePlayers[1].avatarUrl", "names no built-in avatar (there are 3)"},
        {"fake player avatar neither local nor web", "FakePlayers.json",
         R"({"fakePlayers": [{"name": "A", "avatarUrl": "ftp://host/a.png"}]})",
         Loader::FakePlayers, "fakePlayers[0].avatarUrl", "expected \"local/i\""},
        {"fake player without a name", "FakePlayers.json",
         R"({"fakePlayers": [{"name": "", "avatarUrl": "local/0"}]})", Loader::FakePlayers,
         "fakePlayers[0].name", "must not be empty"},
        {"backend address without a port", "BackendSettings.json",
         R"({"TitleId": "T", "BackendAddress": "localhost", "RealtimeAppId": "R"})",
         Loader::Backend, "BackendAddress", "expected \"host:port\""},
        {"backend port out of range", "BackendSettings.json",
         R"({"TitleId": "T", "BackendAddress": "127.0.0.1:70000", "RealtimeAppId": "R"})",
         Loader::Backend, "BackendAddress", "expected \"host:port\""},
        {"backend title id missing", "BackendSettings.json",
         R"({"BackendAddress": "127.0.0.1:8080", "RealtimeAppId": "R"})", Loader::Backend,
         "TitleId", "missing"},
    };
}

}  // namespace

TEST(MalformedAssets, FailAtLoadWithAMessageNamingTheFileAndTheField) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        TempAssets assets;
        Fixtures::WritePictures(assets);
        assets.Write("BoardThemes.json", Themes(Theme("wood")));
        if (c.text) assets.Write(c.file, *c.text);
        try {
            Load(c.loader);
            ADD_FAILURE() << "loaded without an error";
        } catch (const Content::ContentError& error) {
            std::string message = error.what();
            EXPECT_EQ(error.File(), (assets.Directory() / c.file).string());
            EXPECT_EQ(error.Field(), c.field);
            EXPECT_NE(message.find(c.file), std::string::npos) << message;
            if (*c.field) {
                EXPECT_NE(message.find("field \"" + std::string(c.field) + "\""), std::string::npos)
                    << message;
            }
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}

TEST(MalformedAssets, TheSameFixturesLoadOnceRepaired) {
    // Guards the table above: its base files are valid, so each failure comes from its one fault.
    TempAssets assets;
    Fixtures::WritePictures(assets);
    assets.Write("BoardThemes.json", Themes(Theme("wood")));
    assets.Write("GameRoomGroupsInfoScriptable.json", Groups(Group("a", 100)));
    assets.Write("CoinsItemsScriptable.json", Coins(Coin(1, "A", 10)));
    assets.Write("FakePlayers.json", R"({"fakePlayers": [{"name": "A", "avatarUrl": "local/2"}]})");
    assets.Write("BackendSettings.json",
                 R"({"TitleId": "T", "BackendAddress": "127.0.0.1:8080", "RealtimeAppId": "R"})");
    for (Loader loader : {Loader::Themes, Loader::Groups, Loader::Coins, Loader::Avatars,
                          Loader::FakePlayers, Loader::Backend}) {
        EXPECT_NO_THROW(Load(loader)) << int(loader);
    }
    auto themes = Content::LoadThemes();
    ASSERT_EQ(themes.size(), 1u);
    const Model::ThemeData& theme = *themes[0];
    EXPECT_EQ(theme.Squares[0].Colour, (Engine::Color{0x8B, 0x5A, 0x2B, 255}));
    EXPECT_EQ(theme.Highlight, (Engine::Color{0x3F, 0xAE, 0x5A, 0x73}));
    EXPECT_TRUE(theme.Squares[0].Picture.empty());
    // Listed trays keep the file's order.
    std::string slots;
    for (int i = 0; i < 30; ++i) slots += (i ? ", [" : "[") + std::to_string(i) + ", -5]";
    assets.Write("BoardThemes.json", Themes(Theme("wood", R"({"slots": [)" + slots + "]}")));
    auto listed = Content::LoadThemes();
    ASSERT_EQ(listed[0]->BlackFreeHoldBoxes.size(), 30u);
    EXPECT_EQ(listed[0]->BlackFreeHoldBoxes[29], (Engine::Vec2{29, -5}));
    // Grid trays fill each row left to right, then the next row.
    ASSERT_EQ(theme.BlackFreeHoldBoxes.size(), 30u);
    EXPECT_EQ(theme.BlackFreeHoldBoxes[0], (Engine::Vec2{-3, 4}));
    EXPECT_FLOAT_EQ(theme.BlackFreeHoldBoxes[9].x, -3 + 9 * 0.6f);
    EXPECT_FLOAT_EQ(theme.BlackFreeHoldBoxes[10].x, -3);
    EXPECT_FLOAT_EQ(theme.BlackFreeHoldBoxes[10].y, 4.4f);
}
