#include "game_data/asset_location.h"

#include "paths/install_paths.h"

namespace Content {
namespace {

std::filesystem::path& Override() {
    static std::filesystem::path directory;
    return directory;
}

}  // namespace

std::filesystem::path AssetsDirectory() {
    if (!Override().empty()) return Override();
    return Paths::AssetsDirectory();
}

void SetAssetsDirectory(const std::filesystem::path& directory) {
    Override() = directory;
}

std::filesystem::path AssetFilePath(const std::string& assetName) {
    return AssetsDirectory() / (assetName + ".json");
}

}  // namespace Content
