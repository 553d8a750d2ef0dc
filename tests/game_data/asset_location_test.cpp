#include <cstdlib>

#include <gtest/gtest.h>

#include "game_data/asset_location.h"
#include "paths/install_paths.h"

namespace {

// Restores the environment variable whatever the test did to it.
class EnvironmentGuard {
public:
    EnvironmentGuard() {
        const char* value = std::getenv("DRAUGHTS_ASSETS_DIR");
        if (value != nullptr) _saved = value;
        _had = value != nullptr;
    }
    ~EnvironmentGuard() {
        if (_had)
            setenv("DRAUGHTS_ASSETS_DIR", _saved.c_str(), 1);
        else
            unsetenv("DRAUGHTS_ASSETS_DIR");
        Content::SetAssetsDirectory({});
    }

private:
    bool _had = false;
    std::string _saved;
};

}  // namespace

TEST(AssetLocation, TheSetterWinsOverTheEnvironmentWhichWinsOverTheFolderBesideTheProgram) {
    EnvironmentGuard guard;
    unsetenv("DRAUGHTS_ASSETS_DIR");
    Content::SetAssetsDirectory({});
    EXPECT_EQ(Content::AssetsDirectory(), Paths::InstalledAssetsDirectory());

    setenv("DRAUGHTS_ASSETS_DIR", "/from/environment", 1);
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path("/from/environment"));

    Content::SetAssetsDirectory("/from/setter");
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path("/from/setter"));
    EXPECT_EQ(Content::AssetFilePath("CoinsItemsScriptable"),
              std::filesystem::path("/from/setter/CoinsItemsScriptable.json"));

    Content::SetAssetsDirectory({});
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path("/from/environment"));

    setenv("DRAUGHTS_ASSETS_DIR", "", 1);  // an empty variable counts as unset
    EXPECT_EQ(Content::AssetsDirectory(), Paths::InstalledAssetsDirectory());
}

// The build tree mirrors the install layout: this test program sits in bin/, beside
// share/draughts with the repository's assets and the generated sounds.
TEST(AssetLocation, TheFolderBesideTheProgramIsShareDraughtsNextToItsBinFolder) {
    const std::filesystem::path bin = Paths::ExecutableDirectory();
    ASSERT_FALSE(bin.empty());
    EXPECT_EQ(bin.filename(), "bin");
    EXPECT_EQ(Paths::InstalledAssetsDirectory(),
              (bin / ".." / "share" / "draughts").lexically_normal());
    EXPECT_TRUE(std::filesystem::is_regular_file(Paths::InstalledAssetsDirectory() / "rules.json"));
    EXPECT_TRUE(std::filesystem::is_regular_file(Paths::InstalledAssetsDirectory() / "sounds" /
                                                 "click.wav"));
}
