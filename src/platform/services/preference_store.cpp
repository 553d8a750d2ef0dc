#include "platform/services/preference_store.h"

namespace Platform {
namespace {

template <class T>
T Read(const std::map<std::string, PreferenceValue>& values, const std::string& key,
       const T& defaultValue) {
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
}

std::shared_ptr<PreferenceStore>& CurrentStore() {
    static std::shared_ptr<PreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    return store;
}

}  // namespace

void MemoryPreferenceStore::Set(const std::string& key, PreferenceValue value) {
    auto it = _values.find(key);
    if (it != _values.end() && it->second == value) return;
    _values[key] = std::move(value);
    Changed();
}

void MemoryPreferenceStore::SetInt(const std::string& key, std::int32_t value) {
    Set(key, value);
}
void MemoryPreferenceStore::SetFloat(const std::string& key, float value) {
    Set(key, value);
}
void MemoryPreferenceStore::SetString(const std::string& key, const std::string& value) {
    Set(key, value);
}

std::int32_t MemoryPreferenceStore::GetInt(const std::string& key,
                                           std::int32_t defaultValue) const {
    return Read(_values, key, defaultValue);
}
float MemoryPreferenceStore::GetFloat(const std::string& key, float defaultValue) const {
    return Read(_values, key, defaultValue);
}
std::string MemoryPreferenceStore::GetString(const std::string& key,
                                             const std::string& defaultValue) const {
    return Read(_values, key, defaultValue);
}

bool MemoryPreferenceStore::HasKey(const std::string& key) const {
    return _values.count(key) > 0;
}

void MemoryPreferenceStore::DeleteKey(const std::string& key) {
    if (_values.erase(key) > 0) Changed();
}

void MemoryPreferenceStore::DeleteAll() {
    if (_values.empty()) return;
    _values.clear();
    Changed();
}

void SetPreferences(std::shared_ptr<PreferenceStore> store) {
    CurrentStore() = store ? std::move(store) : std::make_shared<MemoryPreferenceStore>();
}

PreferenceStore& Preferences() {
    return *CurrentStore();
}

}  // namespace Platform
