#include "platform/services/file_preference_store.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/services/atomic_file.h"
#include "platform/services/log.h"

namespace Platform {
namespace {

using nlohmann::json;

constexpr int FILE_VERSION = 1;

// JSON has no NaN or infinity; those floats travel as text.
json FloatToJson(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

std::optional<float> FloatFromJson(const json& value) {
    if (value.is_number()) return value.get<float>();
    if (value == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (value == "Infinity") return std::numeric_limits<float>::infinity();
    if (value == "-Infinity") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
}

std::optional<PreferenceValue> ValueFromJson(const json& entry) {
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    if (auto it = entry.find("int"); it != entry.end()) {
        if (!it->is_number_integer()) return std::nullopt;
        auto wide = it->get<std::int64_t>();
        if (wide < std::numeric_limits<std::int32_t>::min() ||
            wide > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return PreferenceValue(static_cast<std::int32_t>(wide));
    }
    if (auto it = entry.find("float"); it != entry.end()) {
        if (auto value = FloatFromJson(*it)) return PreferenceValue(*value);
        return std::nullopt;
    }
    if (auto it = entry.find("text"); it != entry.end()) {
        if (!it->is_string()) return std::nullopt;
        return PreferenceValue(it->get<std::string>());
    }
    return std::nullopt;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(std::filesystem::path file) : _file(std::move(file)) {
    Load();
}

std::shared_ptr<FilePreferenceStore> FilePreferenceStore::InDataFolder(
    const std::filesystem::path& dataDir) {
    return std::make_shared<FilePreferenceStore>(dataDir / DEFAULT_FILE_NAME);
}

void FilePreferenceStore::Load() {
    FileContents read = ReadDataFile(_file);
    if (read.missing) return;  // first run
    if (!read.bytes) {
        LogWarning("Preferences: " + read.error + "; starting with none");
        return;
    }
    json document = json::parse(*read.bytes, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object() || !document.contains("values") ||
        !document["values"].is_object()) {
        LogWarning("Preferences: " + _file.string() + " is damaged; starting with none");
        return;
    }
    for (const auto& [key, entry] : document["values"].items()) {
        if (auto value = ValueFromJson(entry))
            _values[key] = std::move(*value);
        else
            LogWarning("Preferences: ignoring the damaged entry \"" + key + "\"");
    }
}

void FilePreferenceStore::Changed() {
    _dirty = true;
    Save();
}

void FilePreferenceStore::Save() {
    if (!_dirty) return;
    json values = json::object();
    for (const auto& [key, value] : _values) {
        if (auto* i = std::get_if<std::int32_t>(&value))
            values[key] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&value))
            values[key] = {{"float", FloatToJson(*f)}};
        else
            values[key] = {{"text", std::get<std::string>(value)}};
    }
    json document = {{"version", FILE_VERSION}, {"values", values}};
    // Text that is not valid UTF-8 is written with replacement characters instead of failing
    // the whole write.
    std::string text = document.dump(2, ' ', false, json::error_handler_t::replace);
    std::string error = WriteFileAtomically(_file, text + "\n");
    if (!error.empty()) {
        LogWarning("Preferences: " + error);
        return;
    }
    _dirty = false;
}

}  // namespace Platform
