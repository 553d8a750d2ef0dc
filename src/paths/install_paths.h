#pragma once
// Where a program finds its data: the assets folder in the layout `cmake --install` makes,
// <prefix>/games/<program> beside <prefix>/share/draughts/, which the build tree mirrors
// (build/bin, build/share/draughts). Found from the program's own location, so an installed
// or moved build runs; no absolute path is compiled in. Standard library only.
#include <filesystem>

namespace Paths {

// The folder of the running program; empty when the system cannot tell.
std::filesystem::path ExecutableDirectory();

// <program's folder>/../share/draughts (the relative path is the install layout's), taken
// from the working folder when the program's folder is unknown.
std::filesystem::path InstalledAssetsDirectory();

// The DRAUGHTS_ASSETS_DIR environment variable when it is set and not empty, else
// InstalledAssetsDirectory().
std::filesystem::path AssetsDirectory();

}  // namespace Paths
