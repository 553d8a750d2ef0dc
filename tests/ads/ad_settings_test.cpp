// The advert settings asset: the shipped values, and a broken file that names its fault and
// leaves the built-in values in place.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ads/ad_settings.h"
#include "game_data/asset_location.h"
#include "game_data/content_error.h"
#include "platform/services/log.h"

namespace AdsTests {
namespace {

class AdSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        folder =
            std::filesystem::temp_directory_path() / ("draughts-ads-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        Content::SetAssetsDirectory({});
        std::filesystem::remove_all(folder);
        Platform::SetLogToStderr(true);
    }
    void Write(const std::string& text) {
        std::ofstream(folder / "AdSettings.json") << text;
        Content::SetAssetsDirectory(folder);
    }
    std::filesystem::path folder;
};

TEST_F(AdSettingsTest, TheShippedAssetNamesTheUnitsAndTheGameId) {
    AdSettings settings = AdSettings::Load();
    EXPECT_EQ(settings.BannerAdUnitId, "house-banner-bottom");
    EXPECT_EQ(settings.InterstitialAdUnitId, "house-interstitial");
    EXPECT_EQ(settings.GameId, "draughts-house-video");
}

TEST_F(AdSettingsTest, ABrokenAssetNamesFileAndFieldAndFallsBackToTheBuiltInValues) {
    struct Case {
        const char* text;
        const char* field;  // empty: the file as a whole
    };
    const Case cases[] = {
        {R"({"BannerAdUnitId": "b", "InterstitialAdUnitId": "i"})", "GameId"},
        {R"({"BannerAdUnitId": "", "InterstitialAdUnitId": "i", "GameId": "g"})", "BannerAdUnitId"},
        {R"({"BannerAdUnitId": "b", "InterstitialAdUnitId": 7, "GameId": "g"})",
         "InterstitialAdUnitId"},
        {"{ not json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Write(c.text);
        try {
            AdSettings::Load();
            ADD_FAILURE() << "loaded a broken asset";
        } catch (const Content::ContentError& error) {
            EXPECT_EQ(std::filesystem::path(error.File()).filename(), "AdSettings.json");
            EXPECT_EQ(error.Field(), c.field);
        }
        Platform::LogCapture log;
        AdSettings fallback = AdSettings::LoadOrDefaults();
        EXPECT_EQ(fallback.GameId, AdSettings{}.GameId);
        EXPECT_EQ(fallback.InterstitialAdUnitId, AdSettings{}.InterstitialAdUnitId);
        EXPECT_TRUE(log.Contains("Advert settings not read")) << "the fallback is logged";
    }
}

}  // namespace
}  // namespace AdsTests
