#pragma once
// The diagnostic log: plain and warning lines go to stderr and, once a file is set, to a log
// file in the data folder. Tests open a LogCapture to read what was written.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

void Log(std::string_view message);
void LogWarning(std::string_view message);

// Each log file grows to this size before it is turned over (see SetLogFile).
inline constexpr std::size_t DEFAULT_LOG_FILE_BYTES = std::size_t(2) << 20;

// Appends every later line to this file (created if missing). Empty path turns it off. Past
// maxBytes the file becomes "<path>.1" (replacing the one before) and a new one starts, so
// the last two files are kept. When the file cannot be opened or written, one warning goes
// to stderr and the log goes on without it.
void SetLogFile(const std::string& path, std::size_t maxBytes = DEFAULT_LOG_FILE_BYTES);

// Stops lines from reaching stderr (file and captures still get them); for quiet tests.
void SetLogToStderr(bool enabled);

// Collects the lines written while it lives. Warnings are kept with a "Warning: " prefix.
// Captures nest; each sees every line written during its lifetime. Main thread only.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return _lines; }
    bool Contains(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    friend void Write(bool warning, std::string_view message);
    friend void ToCaptures(const std::string& line);
    std::vector<std::string> _lines;
};

}  // namespace Platform
