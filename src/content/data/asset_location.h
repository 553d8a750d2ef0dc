#pragma once
// Where the data assets live. The build bakes in the source tree's assets folder; a packaged
// build or a test points elsewhere with the DRAUGHTS_ASSETS_DIR environment variable or
// SetAssetsDirectory, the setter winning over the variable.
#include <filesystem>
#include <string>

namespace Content {

std::filesystem::path AssetsDirectory();

// Empty path drops the override and falls back to the environment, then the built-in folder.
void SetAssetsDirectory(const std::filesystem::path& directory);

// The file of a JSON asset loaded by name: "CoinsItemsScriptable" ->
// <assets>/CoinsItemsScriptable.json.
std::filesystem::path AssetFilePath(const std::string& assetName);

}  // namespace Content
