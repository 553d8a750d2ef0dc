#pragma once
// A throwaway assets folder for one test: files written into it, the loaders pointed at it,
// and everything undone when the test ends.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "game_data/asset_location.h"

class TempAssets {
public:
    TempAssets() {
        static std::atomic<int> counter{0};
        _directory =
            std::filesystem::temp_directory_path() /
            ("draughts-content-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(_directory);
        std::filesystem::create_directories(_directory);
        Content::SetAssetsDirectory(_directory);
    }
    ~TempAssets() {
        Content::SetAssetsDirectory({});
        std::error_code ignored;
        std::filesystem::remove_all(_directory, ignored);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    // Writes a file relative to the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& text) const {
        auto path = _directory / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    const std::filesystem::path& Directory() const { return _directory; }

private:
    std::filesystem::path _directory;
};
