// The assets shipped in the repository: they load, and they hold what the game relies on.
#include <algorithm>
#include <set>
#include <string_view>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "game_data/bundle/content_data.h"
#include "game_data/asset_reader.h"
#include "game_data/backend_settings.h"

namespace {

class RepositoryAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Content::SetAssetsDirectory(DRAUGHTS_REPOSITORY_ASSETS);
        _content = new Content::ContentData(Content::ContentData::Load());
    }
    static void TearDownTestSuite() {
        delete _content;
        _content = nullptr;
        Content::SetAssetsDirectory({});
    }
    static const Content::ContentData& Assets() { return *_content; }

private:
    static inline Content::ContentData* _content = nullptr;
};

// Decodes a picture; returns its size, or {0, 0} when it cannot be read.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

Decoded Decode(const std::string& path) {
    Decoded picture;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) return picture;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) return picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        picture.rgba.insert(picture.rgba.end(), row, row + rgba->w * 4);
    }
    SDL_FreeSurface(rgba);
    return picture;
}

// The most pieces one side has in any rule variant: a captured piece each needs a tray slot.
std::size_t MostPiecesPerSide() {
    auto document = Content::AssetDocument::Open("rules");
    auto rules = document.Root().Member("rules");
    std::size_t most = 0;
    for (std::size_t i = 0; i < rules.Size(); ++i) {
        auto rule = rules.At(i);
        auto pieces = std::size_t(rule.Member("boardSize").Int32() / 2) *
                      std::size_t(rule.Member("pawnInitialRowCount").Int32());
        most = std::max(most, pieces);
    }
    return most;
}

}  // namespace

TEST_F(RepositoryAssets, RoomGroupsAreAtLeastFourWithUniqueIdsAndTheFirstIsTheCheapest) {
    auto groups = Assets().RoomGroups->GameRoomInfos();
    ASSERT_GE(groups.size(), 4u);
    std::set<std::string> ids, names;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(groups[i].Id());
        EXPECT_TRUE(ids.insert(groups[i].Id()).second);
        EXPECT_TRUE(names.insert(groups[i].RoomName()).second);
        if (i > 0) {
            EXPECT_LT(groups[0].BetAmount(), groups[i].BetAmount());
        }
    }
    EXPECT_LE(groups[0].BetAmount(), 100);
}

TEST_F(RepositoryAssets, EachRoomGroupHasABoardThemeOfItsOwnFromTheThemeList) {
    std::set<std::string> themeIds;
    for (const auto& group : Assets().RoomGroups->GameRoomInfos()) {
        EXPECT_TRUE(themeIds.insert(group.Theme().Id).second) << group.Id();
        EXPECT_EQ(Model::FindTheme(Assets().Themes, group.Theme().Id), group.ThemePtr());
    }
    // The cheapest room plays on the default warm wood.
    const auto& first = Assets().RoomGroups->begin()->Theme();
    EXPECT_EQ(first.Squares[0].Colour, (Engine::Color{0x8B, 0x5A, 0x2B, 255}));
    EXPECT_EQ(first.Squares[1].Colour, (Engine::Color{0xE9, 0xC9, 0x9A, 255}));
}

TEST_F(RepositoryAssets, EveryThemeHasTraySlotsForAllPiecesOfTheLargestVariant) {
    std::size_t needed = std::max<std::size_t>(30, MostPiecesPerSide());
    EXPECT_GE(needed, 30u);
    for (const auto& theme : Assets().Themes) {
        SCOPED_TRACE(theme->Id);
        EXPECT_GE(theme->BlackFreeHoldBoxes.size(), needed);
        EXPECT_GE(theme->WhiteFreeHoldBoxes.size(), needed);
        // Slots must lie off the board, or parked pieces would cover live ones.
        for (const auto* tray : {&theme->BlackFreeHoldBoxes, &theme->WhiteFreeHoldBoxes}) {
            for (Engine::Vec2 slot : *tray) {
                EXPECT_TRUE(std::abs(slot.x) > theme->BoardPhysicalSize.x / 2 ||
                            std::abs(slot.y) > theme->BoardPhysicalSize.y / 2);
            }
        }
    }
}

TEST_F(RepositoryAssets, EveryPictureOfTheThemesAndCoinPacksDecodes) {
    std::vector<std::string> pictures;
    for (const auto& theme : Assets().Themes) {
        for (const auto& square : theme->Squares) {
            if (!square.Picture.empty()) pictures.push_back(square.Picture);
        }
        for (const auto& crown : theme->Crowns) pictures.push_back(crown.Picture);
    }
    ASSERT_GE(Assets().CoinPacks->size(), 3u);
    for (const auto& pack : *Assets().CoinPacks) pictures.push_back(pack->Icon());
    for (const auto& path : pictures) {
        Decoded picture = Decode(path);
        EXPECT_GT(picture.width, 0) << path << ": " << IMG_GetError();
    }
}

TEST_F(RepositoryAssets, CoinPacksHaveUniqueIdsAndGrowInValue) {
    std::set<std::int32_t> ids;
    float previous = 0;
    for (const auto& pack : *Assets().CoinPacks) {
        EXPECT_TRUE(ids.insert(pack->Id()).second) << pack->Id();
        EXPECT_GT(pack->Value(), previous) << pack->Name();
        previous = pack->Value();
    }
}

TEST_F(RepositoryAssets, AtLeastEightDistinctSampleAvatarsDecode) {
    const auto& avatars = Assets().SampleAvatars.Pictures;
    ASSERT_GE(avatars.size(), 8u);
    std::set<std::size_t> distinct;  // pixel hashes
    for (const auto& path : avatars) {
        Decoded picture = Decode(path);
        ASSERT_GT(picture.width, 0) << path << ": " << IMG_GetError();
        EXPECT_EQ(picture.width, picture.height) << path;
        distinct.insert(std::hash<std::string_view>()(std::string_view(
            reinterpret_cast<const char*>(picture.rgba.data()), picture.rgba.size())));
    }
    EXPECT_EQ(distinct.size(), avatars.size());
}

TEST_F(RepositoryAssets, AtLeastTwentyFakePlayersEachWithABuiltInAvatar) {
    const auto& players = Assets().FakePlayers;
    ASSERT_GE(players.size(), 20u);
    std::set<std::string> names;
    for (const auto& player : players) {
        EXPECT_TRUE(names.insert(player.name).second) << player.name;
        EXPECT_TRUE(Assets().SampleAvatars.IndexOfUrl(player.avatarUrl).has_value())
            << player.name << ": " << player.avatarUrl;
    }
}

TEST_F(RepositoryAssets, BackendSettingsPointAtTheLocalServerByDefault) {
    auto settings = Content::BackendSettings::Load();
    EXPECT_EQ(settings.BackendAddress, "127.0.0.1:7350");
    EXPECT_FALSE(settings.TitleId.empty());
    EXPECT_FALSE(settings.RealtimeAppId.empty());
}
