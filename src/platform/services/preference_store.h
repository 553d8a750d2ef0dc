#pragma once
// The persistent key-value store of the player's choices: per key a 32-bit integer, a float
// or a text. A Get of a missing key, or of a key that holds another type, gives the default.
// Game code reaches the process-wide store through Preferences(); the program sets a file
// store in the data folder, tests keep the in-memory default or set their own. Main thread
// only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace Platform {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual void SetInt(const std::string& key, std::int32_t value) = 0;
    virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue = 0) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual std::string GetString(const std::string& key,
                                  const std::string& defaultValue = {}) const = 0;

    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Makes every change so far durable (the file store already writes on each change, so
    // this only retries a write that failed).
    virtual void Save() = 0;
};

using PreferenceValue = std::variant<std::int32_t, float, std::string>;

// Keeps the values in memory only; the base of the file store and the tests' store.
class MemoryPreferenceStore : public PreferenceStore {
public:
    void SetInt(const std::string& key, std::int32_t value) override;
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const override;
    void SetFloat(const std::string& key, float value) override;
    float GetFloat(const std::string& key, float defaultValue = 0) const override;
    void SetString(const std::string& key, const std::string& value) override;
    std::string GetString(const std::string& key,
                          const std::string& defaultValue = {}) const override;
    bool HasKey(const std::string& key) const override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    void Save() override {}

    const std::map<std::string, PreferenceValue>& Values() const { return _values; }

protected:
    // Called after every change that altered the values.
    virtual void Changed() {}
    std::map<std::string, PreferenceValue> _values;

private:
    void Set(const std::string& key, PreferenceValue value);
};

// The process-wide store. Setting null restores a fresh in-memory store.
void SetPreferences(std::shared_ptr<PreferenceStore> store);
PreferenceStore& Preferences();

}  // namespace Platform
