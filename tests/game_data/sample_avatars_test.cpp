#include <gtest/gtest.h>

#include "game_data/fake_player_data.h"
#include "game_data/sample_avatars.h"
#include "fixtures.h"

TEST(SampleAvatars, AddressesAreLocalIndexesAndMatchExactly) {
    Content::SampleAvatarList avatars{{"/a.png", "/b.png", "/c.png"}};
    EXPECT_EQ(avatars.Urls(), (std::vector<std::string>{"local/0", "local/1", "local/2"}));
    EXPECT_EQ(avatars.PictureByUrl("local/2"), "/c.png");
    EXPECT_EQ(avatars.IndexOfUrl("local/0"), 0u);
    for (const char* none : {"local/3", "LOCAL/0", "Local/0", "local/01", "local/", "local/-1",
                             " local/0", "local/0 ", "http://x/local/0", ""}) {
        EXPECT_FALSE(avatars.PictureByUrl(none).has_value()) << '"' << none << '"';
    }
}

TEST(SampleAvatars, LoadGivesFullPathsInFileOrder) {
    TempAssets assets;
    Fixtures::WritePictures(assets);
    auto avatars = Content::SampleAvatarList::Load();
    ASSERT_EQ(avatars.Pictures.size(), 3u);
    EXPECT_EQ(avatars.Pictures[1], (assets.Directory() / "art/a1.png").string());
}

TEST(FakePlayers, AcceptBuiltInAndWebAvatarsInFileOrder) {
    TempAssets assets;
    Fixtures::WritePictures(assets);
    assets.Write("FakePlayers.json", R"({"fakePlayers": [
        {"name": "Ana", "avatarUrl": "local/2"},
        {"name": "Jan", "avatarUrl": "https://example.org/jan.png"}]})");
    auto players = Content::LoadFakePlayers(Content::SampleAvatarList::Load());
    EXPECT_EQ(players, (std::vector<FakePlayerData>{{"Ana", "local/2"},
                                                    {"Jan", "https://example.org/jan.png"}}));
}
