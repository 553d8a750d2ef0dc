#pragma once
// The advert networks' settings, from the AdSettings.json asset: the banner and interstitial
// ad unit ids of the banner network and the game id at the rewarded video network. The
// built-in values are our house networks' own, used when the asset cannot be read.
#include <string>

struct AdSettings {
    static constexpr const char* DEFAULT_FILE_NAME = "AdSettings";

    std::string BannerAdUnitId = "house-banner-bottom";
    std::string InterstitialAdUnitId = "house-interstitial";
    std::string GameId = "draughts-house-video";

    // Throws Content::ContentError naming the file and field when the asset is missing or
    // malformed.
    static AdSettings Load(const std::string& assetName = DEFAULT_FILE_NAME);
    // Load, or the built-in values with a warning in the log: adverts never stop the game.
    static AdSettings LoadOrDefaults(const std::string& assetName = DEFAULT_FILE_NAME);
};
