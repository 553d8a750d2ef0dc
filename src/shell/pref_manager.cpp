#include "shell/pref_manager.h"

#include <charconv>

#include "platform/services/preference_store.h"
#include "shell/format_error.h"

void PrefManager::SetInt(const std::string& key, std::int32_t value) {
    Platform::Preferences().SetInt(key, value);
}

std::int32_t PrefManager::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Platform::Preferences().GetInt(key, defaultValue);
}

void PrefManager::SetString(const std::string& key, const std::string& value) {
    Platform::Preferences().SetString(key, value);
}

std::string PrefManager::GetString(const std::string& key, const std::string& defaultValue) {
    return Platform::Preferences().GetString(key, defaultValue);
}

void PrefManager::SetLong(const std::string& key, std::int64_t value) {
    SetString(key, std::to_string(value));
}

std::int64_t PrefManager::GetLong(const std::string& key, std::int64_t defaultValue) {
    return ParseLong(GetString(key, std::to_string(defaultValue)));
}

void PrefManager::SetDate(const std::string& key, DateTime date) {
    SetLong(key, date.Ticks());
}

DateTime PrefManager::GetDate(const std::string& key, DateTime defaultValue) {
    return DateTime(GetLong(key, defaultValue.Ticks()));
}

void PrefManager::SetBool(const std::string& key, bool value) {
    SetInt(key, value ? 1 : 0);
}

bool PrefManager::GetBool(const std::string& key, bool defaultValue) {
    return GetInt(key, defaultValue ? 1 : 0) == 1;
}

bool PrefManager::HasKey(const std::string& key) {
    return Platform::Preferences().HasKey(key);
}

void PrefManager::Clear() {
    Platform::Preferences().DeleteAll();
}

std::int64_t PrefManager::ParseLong(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    bool plus = first != last && *first == '+';
    if (plus) ++first;  // from_chars takes '-' but not '+'
    bool minusAllowed = !plus && first != last && *first == '-';
    if (first == last || !(minusAllowed || (*first >= '0' && *first <= '9')))
        throw FormatError("Input string was not in a correct format: \"" + text + "\"");
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        throw FormatError("Value was either too large or too small for a 64-bit integer: \"" +
                          text + "\"");
    if (error != std::errc() || end != last)
        throw FormatError("Input string was not in a correct format: \"" + text + "\"");
    return value;
}
