/*
 * Returns the identifier kept in the data folder if, with trailing line ends stripped, it passes
 * IsValidId. Otherwise NewId makes another, which is written back and returned even when that
 * write fails.
 */
#include "platform/services/device_id.h"

#include <algorithm>
#include <random>

#include "platform/services/atomic_file.h"
#include "platform/services/log.h"

namespace Platform {
namespace {

constexpr std::size_t ID_LENGTH = 32;

// Uppercase digits are refused too, so a hand-edited identifier is replaced.
bool IsValidId(const std::string& text) {
    return text.size() == ID_LENGTH && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string NewId() {
    static const char digits[] = "0123456789abcdef";
    std::random_device entropy;
    std::string id;
    while (id.size() < ID_LENGTH) {
        // One draw gives eight digits, lowest four bits first (0x1F gives "f1000000"), so four
        // draws fill the 32.
        std::uint32_t bits = entropy();
        for (int i = 0; i < 8 && id.size() < ID_LENGTH; ++i, bits >>= 4) id += digits[bits & 0xF];
    }
    return id;
}

}  // namespace

std::string DeviceId(const std::filesystem::path& dataDir) {
    std::filesystem::path file = dataDir / DEVICE_ID_FILE_NAME;
    // An identifier is 33 bytes; a generous limit still refuses a link to an endless device.
    FileContents read = ReadDataFile(file, 4096);
    if (!read.missing) {
        // A failed read counts as empty text, which IsValidId refuses, so it reaches the warning
        // with the read's own error.
        std::string text = read.bytes.value_or("");
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (IsValidId(text)) return text;
        LogWarning("Device id: " + (read.bytes ? file.string() + " is damaged" : read.error) +
                   "; making a new identifier");
    }
    std::string id = NewId();
    std::string error = WriteFileAtomically(file, id + "\n");
    if (!error.empty()) LogWarning("Device id: cannot keep the identifier: " + error);
    return id;
}

}  // namespace Platform
