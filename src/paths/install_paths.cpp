#include "paths/install_paths.h"

#include <cstdlib>
#include <system_error>

#ifndef DRAUGHTS_ASSETS_FROM_BIN
#define DRAUGHTS_ASSETS_FROM_BIN "../share/draughts"
#endif

namespace Paths {

std::filesystem::path ExecutableDirectory() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty()) return {};
    return program.parent_path();
}

std::filesystem::path InstalledAssetsDirectory() {
    const std::filesystem::path bin = ExecutableDirectory();
    const std::filesystem::path fromBin = DRAUGHTS_ASSETS_FROM_BIN;
    if (bin.empty()) return fromBin.lexically_normal();
    return (bin / fromBin).lexically_normal();
}

std::filesystem::path AssetsDirectory() {
    if (const char* fromEnvironment = std::getenv("DRAUGHTS_ASSETS_DIR");
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        return fromEnvironment;
    }
    return InstalledAssetsDirectory();
}

}  // namespace Paths
