#pragma once
// The device's unique identifier: 32 lowercase hex digits (128 random bits), made on the
// first run and kept in the data folder, so every later run reports the same one. It is
// drawn from the system's entropy source, not the game's seeded generator, so two devices
// started with the same --seed still differ.
#include <filesystem>
#include <string>

namespace Platform {

inline constexpr char DEVICE_ID_FILE_NAME[] = "device_id";

// A missing or damaged file is (re)made with a new identifier. When the folder cannot be
// written the identifier still works for this run, with a warning in the log.
std::string DeviceId(const std::filesystem::path& dataDir);

}  // namespace Platform
