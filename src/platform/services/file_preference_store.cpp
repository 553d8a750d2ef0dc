/*
 * Mirrors the in-memory preferences to a JSON file and rebuilds them from it on construction.
 * Loading passes the text through ReplaceInvalidUtf8, lets SalvagingReader build as much of the
 * tree as parses, and turns each complete entry into a typed value with ValueFromJson. Whatever
 * fails on the way is collected in a Salvage, from which Load writes its warning and decides
 * whether to repair the file. After that, Changed marks the store dirty and Save writes the whole
 * document, clearing the mark only when the write succeeded.
 */
#include "platform/services/file_preference_store.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>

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

// Accepts whole numbers as well, so {"float": 1} reads as 1.0. The three words count only here,
// under "float"; the same word under "text" stays a string.
std::optional<float> FloatFromJson(const json& value) {
    if (value.is_number()) return value.get<float>();
    if (value == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (value == "Infinity") return std::numeric_limits<float>::infinity();
    if (value == "-Infinity") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
}

std::optional<PreferenceValue> ValueFromJson(const json& entry) {
    // Exactly one member is required: {"int": 1, "float": 2} is refused rather than settled by the
    // order of the checks below.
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

// Each byte that does not belong to well-formed UTF-8 becomes U+FFFD, so that one bad byte
// inside a text does not make the rest of the file unreadable.
std::string ReplaceInvalidUtf8(std::string_view text, std::size_t& replaced,
                               std::size_t& firstReplaced) {
    std::string out;
    out.reserve(text.size());
    replaced = 0;
    auto at = [&](std::size_t i) { return i < text.size() ? std::uint8_t(text[i]) : 0; };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = at(i);
        // The length of the sequence and the range of its second byte (RFC 3629).
        std::size_t length = 0;
        // The second byte's range is narrowed for some leads to shut out overlong forms,
        // surrogates and code points above U+10FFFF: E0 80 80 fails because 80 is below A0, and ED
        // A0 80 because A0 is above 9F. Leads that match no branch, such as C0 or a stray
        // continuation byte, keep length 0 and are bad.
        std::uint8_t low = 0x80, high = 0xBF;
        if (lead < 0x80) length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        // A sequence that would run past the end of the text is bad as a whole, so its lead byte
        // is replaced.
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            const std::uint8_t byte = at(i + k);
            good = k == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
        }
        if (good) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        // The position counts from 0 in the original text and is left untouched when nothing is
        // replaced, so the caller must look at the count first.
        if (replaced++ == 0) firstReplaced = i;
        out += "\xEF\xBF\xBD";
        // Only the one byte is skipped and the next is judged afresh: C3 41 becomes U+FFFD
        // followed by "A", so a broken sequence does not swallow a closing quote behind it.
        ++i;
    }
    return out;
}

// Builds as much of the document as parses and remembers which entries of "values" were
// read to their end: a file cut short still gives every entry before the cut, none half-read
// (a number cut from 123 to 12 must not pass for a value).
class SalvagingReader : public json::json_sax_t {
public:
    json root;
    std::set<std::string> wholeEntries;
    bool syntaxError = false;
    std::size_t errorAt = 0;  // the byte (from 1) where reading stopped

    bool null() override { return Value(nullptr); }
    bool boolean(bool value) override { return Value(value); }
    bool number_integer(json::number_integer_t value) override { return Value(value); }
    bool number_unsigned(json::number_unsigned_t value) override { return Value(value); }
    bool number_float(json::number_float_t value, const json::string_t&) override {
        return Value(value);
    }
    bool string(json::string_t& value) override { return Value(value); }
    // JSON text has no binary values; the base class requires the override.
    bool binary(json::binary_t&) override { return Value(nullptr); }
    bool start_object(std::size_t) override { return Open(json::object()); }
    bool start_array(std::size_t) override { return Open(json::array()); }
    bool key(json::string_t& name) override {
        // Open pushed an empty name for this container, and each key overwrites it, so _keys
        // always has the depth of _open. In an array the name stays empty.
        _keys.back() = name;
        return true;
    }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception&) override {
        syntaxError = true;
        errorAt = position;
        // Returning false ends the parse; root keeps what was inserted until then.
        return false;
    }

private:
    // Puts the value in the innermost open container, or makes it the root, and returns its
    // address there so that Open can go on filling it in place.
    json* Insert(json value) {
        if (_open.empty()) {
            root = std::move(value);
            return &root;
        }
        json& parent = *_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[_keys.back()];
        slot = std::move(value);
        return &slot;
    }
    bool Open(json container) {
        _open.push_back(Insert(std::move(container)));
        _keys.emplace_back();
        return true;
    }
    // The container must be popped before Ended looks at the depth. When {"int": 5} closes under
    // "values", the depth falls from 3 to 2 and its key is marked whole; the 5 itself ended at
    // depth 3 and marked nothing.
    bool Close() {
        _open.pop_back();
        _keys.pop_back();
        Ended();
        return true;
    }
    bool Value(json value) {
        Insert(std::move(value));
        Ended();
        return true;
    }
    // A value has just ended; when it is a member of the top-level "values", so is its entry.
    void Ended() {
        // Depth 2 means the root and one container inside it are open. If the root is an array,
        // _keys[0] is empty and nothing is marked.
        if (_open.size() == 2 && _keys[0] == "values" && _open[1]->is_object())
            wholeEntries.insert(_keys[1]);
    }

    // These point into root. They stay valid because a container gets no new member while one
    // inside it is still open, so an array that reallocates moves only finished elements.
    std::vector<json*> _open;  // the containers being read, outermost first
    std::vector<std::string> _keys;  // the member being read in each
};

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool HasReplacement(const std::string& text) {
    return text.find("\xEF\xBF\xBD") != std::string::npos;
}

// Lists at most five keys, quoted and in brackets with a leading space, and ends with "..." when
// there are more. No keys give an empty string, so the caller can append the result as it is.
std::string Names(const std::vector<std::string>& keys) {
    std::string names;
    for (std::size_t i = 0; i < keys.size() && i < 5; ++i)
        names += (i ? ", \"" : " (\"") + keys[i] + "\"";
    if (keys.size() > 5) names += ", ...";
    return names.empty() ? names : names + ")";
}

}  // namespace

FilePreferenceStore::Salvage FilePreferenceStore::SalvageValues(std::string_view text) {
    Salvage salvage;
    std::size_t badBytes = 0, firstBad = 0;
    // Done before parsing because the parser stops at invalid UTF-8, which would lose every entry
    // after the bad byte.
    const std::string clean = ReplaceInvalidUtf8(text, badBytes, firstBad);
    SalvagingReader reader;
    json::sax_parse(clean, &reader);
    std::vector<std::string> problems;
    if (badBytes > 0)
        problems.push_back(Count(badBytes, "byte", "bytes") +
                           " of invalid UTF-8, the first at byte " + std::to_string(firstBad + 1));
    if (reader.syntaxError) {
        // An error position past the last byte means the parser ran out of text, not that it met
        // something wrong. An empty file is therefore reported as cut short.
        problems.push_back(reader.errorAt > clean.size() ? "it is cut short"
                                                         : "it is unreadable from byte " +
                                                               std::to_string(reader.errorAt));
    }
    const json* values = nullptr;
    if (reader.root.is_object()) {
        auto it = reader.root.find("values");
        if (it != reader.root.end() && it->is_object()) values = &*it;
    }
    // The missing object is reported only when nothing else explains it; a file cut before
    // "values" already has its problem listed.
    if (!values) {
        if (problems.empty()) problems.push_back("it has no \"values\" object");
    } else {
        for (const auto& [key, entry] : values->items()) {
            std::optional<PreferenceValue> value;
            if (reader.wholeEntries.count(key) > 0 && !(badBytes > 0 && HasReplacement(key)))
                value = ValueFromJson(entry);
            // After the clean-up, a U+FFFD that was in the file from the start looks the same as
            // one put in for a bad byte. The text is therefore given up only when the file had bad
            // bytes; in an intact file such a text is kept.
            if (value && badBytes > 0) {
                if (auto* text = std::get_if<std::string>(&*value); text && HasReplacement(*text))
                    value.reset();
            }
            if (value)
                salvage.values[key] = std::move(*value);
            else
                salvage.lost.push_back(key);
        }
    }
    for (const std::string& problem : problems)
        salvage.problem += (salvage.problem.empty() ? "" : ", ") + problem;
    // Set for an unreadable byte in the middle as well as for a real cut, since reading stops
    // there in both cases.
    salvage.cutShort = reader.syntaxError;
    return salvage;
}

// Load may call Save while the object is still being constructed; that call runs this class's
// Save, not an override in a derived class.
FilePreferenceStore::FilePreferenceStore(std::filesystem::path file) : _file(std::move(file)) {
    Load();
}

std::shared_ptr<FilePreferenceStore> FilePreferenceStore::InDataFolder(
    const std::filesystem::path& dataDir) {
    return std::make_shared<FilePreferenceStore>(dataDir / DEFAULT_FILE_NAME);
}

std::filesystem::path FilePreferenceStore::DamagedFile() const {
    std::filesystem::path damaged = _file;
    // += extends the file name itself, where /= would name an entry inside a folder called after
    // the file.
    damaged += DAMAGED_SUFFIX;
    return damaged;
}

void FilePreferenceStore::Load() {
    FileContents read = ReadDataFile(_file);
    if (read.missing) return;  // first run
    const std::string damagedName = DamagedFile().filename().string();
    if (!read.bytes) {
        // Not something to salvage from (a folder, a FIFO, a huge file): moved aside whole,
        // so the next write does not destroy it.
        std::error_code ec;
        std::filesystem::rename(_file, DamagedFile(), ec);
        LogWarning("Preferences: " + read.error + "; starting with none" +
                   (ec ? "" : "; it is kept as " + damagedName));
        // The store stays unmarked, so no new file is written until the first change.
        return;
    }
    Salvage salvage = SalvageValues(*read.bytes);
    // Assigned directly, without going through Changed, so loading an intact file writes nothing.
    _values = std::move(salvage.values);
    if (salvage.problem.empty() && salvage.lost.empty()) return;

    // One line for the player's log: what was wrong, what was kept and what was lost.
    std::string what = _file.filename().string() + " is damaged";
    if (!salvage.problem.empty()) what += " (" + salvage.problem + ")";
    what += "; kept " + Count(_values.size(), "entry", "entries") + ", lost " +
            std::to_string(salvage.lost.size()) + Names(salvage.lost);
    if (salvage.cutShort) what += ", and whatever followed the damage";
    // The damaged bytes are copied aside before Save replaces the original, so a crash between the
    // two steps still leaves them on disk.
    std::string kept = WriteFileAtomically(DamagedFile(), *read.bytes);
    what += kept.empty() ? "; the damaged file is kept as " + damagedName
                         : "; the damaged file could not be kept: " + kept;
    LogWarning("Preferences: " + what);
    // The repaired file replaces the damaged one now, not at the next change.
    _dirty = true;
    Save();
}

void FilePreferenceStore::Changed() {
    _dirty = true;
    Save();
}

void FilePreferenceStore::Save() {
    if (!_dirty) return;
    json values = json::object();
    // Each value is stored under the name of its type, which is how ValueFromJson tells an int 1
    // from a float 1. A type added to PreferenceValue needs a branch here and one there; without
    // it, std::get would throw.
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
