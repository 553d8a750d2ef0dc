#pragma once
// The preference store as a JSON file in the data folder. Every change is written at once,
// atomically (see atomic_file.h), so a crash loses at most the change being made and never
// leaves a half-written file. A write that fails is logged and retried by the next change or
// Save(), and the values stay in memory meanwhile.
//
// A damaged file (a bad byte, cut short, entries that do not read) keeps every entry that
// still reads; the damaged bytes are kept beside it as "preferences.json.damaged" (the last
// one only), the repaired file is written at once, and one warning in the log says how many
// entries were lost. A file that cannot be read at all (not a regular file, too large) is
// moved to the same name and the store opens empty.
//
// File format: {"version": 1, "values": {"key": {"int": 5} | {"float": 0.5} | {"text": "a"}}}.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/preference_store.h"

namespace Platform {

class FilePreferenceStore : public MemoryPreferenceStore {
public:
    static constexpr char DEFAULT_FILE_NAME[] = "preferences.json";
    static constexpr char DAMAGED_SUFFIX[] = ".damaged";

    explicit FilePreferenceStore(std::filesystem::path file);
    // The store's usual place in a data folder.
    static std::shared_ptr<FilePreferenceStore> InDataFolder(const std::filesystem::path& dataDir);

    void Save() override;
    const std::filesystem::path& File() const { return _file; }
    // False while the last write failed.
    bool Saved() const { return !_dirty; }
    // Where the last damaged file is kept: the file's name with ".damaged" added.
    std::filesystem::path DamagedFile() const;

    // What a file's text still gives: the entries that read, the keys of those that do not,
    // and what is wrong with the file as a whole (empty when nothing).
    struct Salvage {
        std::map<std::string, PreferenceValue> values;
        std::vector<std::string> lost;
        std::string problem;
        bool cutShort = false;  // reading stopped before the end: later entries are unknown
    };
    static Salvage SalvageValues(std::string_view text);

protected:
    void Changed() override;

private:
    void Load();
    bool _dirty = false;
    std::filesystem::path _file;
};

}  // namespace Platform
