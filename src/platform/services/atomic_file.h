#pragma once
// Whole-file reads and crash-safe writes. A write goes to a temporary file beside the target,
// is flushed to the disk and then renamed over the target, so the target always holds either
// the old or the new content, never a mix.
#include <filesystem>
#include <optional>
#include <string>

namespace Platform {

// Empty text on success, otherwise what went wrong. Creates missing parent folders.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& contents);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// The temporary file a write uses for this target (a crash may leave it behind; it is
// overwritten by the next write and never read).
std::filesystem::path TemporaryPathFor(const std::filesystem::path& path);

}  // namespace Platform
