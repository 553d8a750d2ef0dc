#include <cstdlib>

#include <gtest/gtest.h>

#include "content/data/asset_location.h"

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

TEST(AssetLocation, TheSetterWinsOverTheEnvironmentWhichWinsOverTheBuiltInFolder) {
    EnvironmentGuard guard;
    unsetenv("DRAUGHTS_ASSETS_DIR");
    Content::SetAssetsDirectory({});
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path(DRAUGHTS_ASSETS_DIR));

    setenv("DRAUGHTS_ASSETS_DIR", "/from/environment", 1);
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path("/from/environment"));

    Content::SetAssetsDirectory("/from/setter");
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path("/from/setter"));
    EXPECT_EQ(Content::AssetFilePath("CoinsItemsScriptable"),
              std::filesystem::path("/from/setter/CoinsItemsScriptable.json"));

    Content::SetAssetsDirectory({});
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path("/from/environment"));

    setenv("DRAUGHTS_ASSETS_DIR", "", 1);  // an empty variable counts as unset
    EXPECT_EQ(Content::AssetsDirectory(), std::filesystem::path(DRAUGHTS_ASSETS_DIR));
}
