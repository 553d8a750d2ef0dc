#pragma once
// Whole-file reads and crash-safe writes. A write goes to a temporary file beside the target,
// is flushed to the disk and then renamed over the target, so the target always holds either
// the old or the new content, never a mix.
//
// Reads take regular files only, up to a size limit: a data folder may hold anything, and a
// FIFO there must not hang the game nor a link to an endless device eat its memory.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Platform {

// Empty text on success, otherwise what went wrong. Creates missing parent folders.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& contents);

// The most a data file of the game (preferences, device id, notifications, scripts) holds.
inline constexpr std::size_t MAX_DATA_FILE_BYTES = std::size_t(4) << 20;

struct FileContents {
    std::optional<std::string> bytes;  // the whole file, when it could be read
    bool missing = false;              // nothing at that path
    std::string error;                 // otherwise what went wrong, naming the file
};

// The bytes of a regular file of at most maxBytes. A missing file, anything that is not a
// regular file (a folder, a FIFO, a device) and a larger file give no bytes; the error says
// which, and nothing blocks.
FileContents ReadDataFile(const std::filesystem::path& path,
                          std::size_t maxBytes = MAX_DATA_FILE_BYTES);

// Whether this is the name of a write's temporary file: the target's name, ".tmp-" and six
// random characters. Each write makes its own, so two writers never share one; a crash may
// leave one behind, which is never read.
bool IsTemporaryFileName(const std::string& name);

// Removes the temporary files that crashed writes left in this folder. Only safe while no
// other process writes there (see DataFolderLock). Returns how many went.
std::size_t RemoveLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace Platform
