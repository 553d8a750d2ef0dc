#pragma once
// The diagnostic log: plain and warning lines go to stderr and, once a file is set, to a log
// file in the data folder. Tests open a LogCapture to read what was written.
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

void Log(std::string_view message);
void LogWarning(std::string_view message);

// Appends every later line to this file (created if missing). Empty path turns it off.
void SetLogFile(const std::string& path);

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
    std::vector<std::string> _lines;
};

}  // namespace Platform
