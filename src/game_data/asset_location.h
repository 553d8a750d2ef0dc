#pragma once
// Where the data assets live: beside the program (share/draughts in the install layout, which
// the build tree mirrors; see paths/install_paths.h). A test or a user points elsewhere with
// the DRAUGHTS_ASSETS_DIR environment variable or SetAssetsDirectory, the setter winning
// over the variable.
#include <filesystem>
#include <string>

namespace Content {

std::filesystem::path AssetsDirectory();

// Empty path drops the override and falls back to the environment, then the installed folder.
void SetAssetsDirectory(const std::filesystem::path& directory);

// The file of a JSON asset loaded by name: "CoinsItemsScriptable" ->
// <assets>/CoinsItemsScriptable.json.
std::filesystem::path AssetFilePath(const std::string& assetName);

}  // namespace Content
