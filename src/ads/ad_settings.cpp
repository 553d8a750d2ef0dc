#include "ads/ad_settings.h"

#include "game_data/asset_reader.h"
#include "platform/services/log.h"

AdSettings AdSettings::Load(const std::string& assetName) {
    Content::AssetDocument document = Content::AssetDocument::Open(assetName);
    Content::AssetField root = document.Root();
    AdSettings settings;
    settings.BannerAdUnitId = root.Member("BannerAdUnitId").NonEmptyString();
    settings.InterstitialAdUnitId = root.Member("InterstitialAdUnitId").NonEmptyString();
    settings.GameId = root.Member("GameId").NonEmptyString();
    return settings;
}

AdSettings AdSettings::LoadOrDefaults(const std::string& assetName) {
    try {
        return Load(assetName);
    } catch (const Content::ContentError& error) {
        Platform::LogWarning(std::string("Advert settings not read, using the built-in ones: ") +
                             error.what());
        return AdSettings{};
    }
}
