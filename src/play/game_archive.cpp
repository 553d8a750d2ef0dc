#include "play/game_archive.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/services/log.h"

namespace Game {
namespace {

std::filesystem::path& Folder() {
    static std::filesystem::path folder;
    return folder;
}

// The number of a saved game's file name, or 0 for any other file.
unsigned long Number(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name.size() != 17 || name.rfind("game-", 0) != 0 || file.extension() != ".pdn") return 0;
    try {
        return std::stoul(name.substr(5, 8));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

void SetGamesFolder(std::filesystem::path folder) {
    Folder() = std::move(folder);
}

const std::filesystem::path& GamesFolder() {
    return Folder();
}

std::vector<std::filesystem::path> SavedGames() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (Folder().empty() || !std::filesystem::is_directory(Folder(), error)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), error))
        if (entry.is_regular_file(error) && Number(entry.path()) > 0) files.push_back(entry.path());
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return Number(a) > Number(b); });
    return files;
}

bool SaveFinishedGame(const PdnGame& game) {
    if (Folder().empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(Folder(), error);
    std::vector<std::filesystem::path> files = SavedGames();
    const unsigned long next = files.empty() ? 1 : Number(files.front()) + 1;
    char name[32];
    std::snprintf(name, sizeof name, "game-%08lu.pdn", next);
    const std::filesystem::path file = Folder() / name;
    // Written beside and renamed, so a half-written file never looks like a saved game.
    const std::filesystem::path partial = Folder() / (std::string(name) + ".part");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << WritePdn(game);
        if (!out) {
            Platform::LogWarning("The finished game could not be saved in " + Folder().string());
            std::filesystem::remove(partial, error);
            return false;
        }
    }
    std::filesystem::rename(partial, file, error);
    if (error) {
        Platform::LogWarning("The finished game could not be saved: " + error.message());
        return false;
    }
    files.insert(files.begin(), file);
    for (std::size_t i = KEPT_GAMES; i < files.size(); ++i)
        std::filesystem::remove(files[i], error);
    return true;
}

}  // namespace Game
