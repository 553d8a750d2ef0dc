#pragma once
// The preference store as a JSON file in the data folder. Every change is written at once,
// atomically (see atomic_file.h), so a crash loses at most the change being made and never
// leaves a half-written file. A file that cannot be read or parsed opens as an empty store
// with a warning in the log; a write that fails is logged and retried by the next change or
// Save(), and the values stay in memory meanwhile.
//
// File format: {"version": 1, "values": {"key": {"int": 5} | {"float": 0.5} | {"text": "a"}}}.
#include <filesystem>

#include "platform/services/preference_store.h"

namespace Platform {

class FilePreferenceStore : public MemoryPreferenceStore {
public:
    static constexpr char DEFAULT_FILE_NAME[] = "preferences.json";

    explicit FilePreferenceStore(std::filesystem::path file);
    // The store's usual place in a data folder.
    static std::shared_ptr<FilePreferenceStore> InDataFolder(const std::filesystem::path& dataDir);

    void Save() override;
    const std::filesystem::path& File() const { return _file; }
    // False while the last write failed.
    bool Saved() const { return !_dirty; }

protected:
    void Changed() override;

private:
    void Load();
    bool _dirty = false;
    std::filesystem::path _file;
};

}  // namespace Platform
