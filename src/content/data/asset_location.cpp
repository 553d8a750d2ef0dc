#include "content/data/asset_location.h"

#include <cstdlib>

#ifndef DRAUGHTS_ASSETS_DIR
#define DRAUGHTS_ASSETS_DIR "assets"
#endif

namespace Content {
namespace {

std::filesystem::path& Override() {
    static std::filesystem::path directory;
    return directory;
}

}  // namespace

std::filesystem::path AssetsDirectory() {
    if (!Override().empty()) return Override();
    if (const char* fromEnvironment = std::getenv("DRAUGHTS_ASSETS_DIR");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    return DRAUGHTS_ASSETS_DIR;
}

void SetAssetsDirectory(const std::filesystem::path& directory) {
    Override() = directory;
}

std::filesystem::path AssetFilePath(const std::string& assetName) {
    return AssetsDirectory() / (assetName + ".json");
}

}  // namespace Content
