#include "platform/services/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <mutex>

namespace Platform {
namespace {

std::mutex g_mutex;  // worker threads may log too
bool g_toStderr = true;
std::vector<LogCapture*> g_captures;

}  // namespace

// Under g_mutex.
void ToCaptures(const std::string& line) {
    for (LogCapture* capture : g_captures) capture->_lines.push_back(line);
}

namespace {

// The log file: appended to line by line, turned over to "<path>.1" when it grows too big.
struct LogFile {
    std::string path;
    std::size_t maxBytes = DEFAULT_LOG_FILE_BYTES;
    int fd = -1;
    std::uint64_t size = 0;
    bool warned = false;  // one warning per file: a full disk must not flood stderr
};
LogFile g_file;

// Said on stderr whatever SetLogToStderr says: the file was the place to look, and it fails.
void WarnAboutFile(const std::string& problem) {
    if (g_file.warned) return;
    g_file.warned = true;
    const std::string line = "Warning: cannot write the log file " + g_file.path + ": " +
                             problem + "; the log goes on without it";
    std::cerr << line << '\n';
    ToCaptures(line);
}

void CloseFile() {
    if (g_file.fd >= 0) ::close(g_file.fd);
    g_file.fd = -1;
    g_file.size = 0;
}

bool OpenFile() {
    // Non-blocking, so that a FIFO in the log's place cannot hang the game.
    int fd = ::open(g_file.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK |
                                             O_NOCTTY,
                    0644);
    if (fd < 0) {
        WarnAboutFile(std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        WarnAboutFile("it is not a regular file");
        return false;
    }
    g_file.fd = fd;
    g_file.size = std::uint64_t(info.st_size);
    return true;
}

// The current file becomes "<path>.1", replacing the one before; a new file starts.
void TurnOver() {
    CloseFile();
    const std::string older = g_file.path + ".1";
    if (::rename(g_file.path.c_str(), older.c_str()) != 0) WarnAboutFile(std::strerror(errno));
    OpenFile();
}

void ToFile(const std::string& line) {
    if (g_file.fd < 0) return;
    const std::string text = line + '\n';
    if (g_file.size > 0 && g_file.size + text.size() > g_file.maxBytes) {
        TurnOver();
        if (g_file.fd < 0) return;
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(g_file.fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            WarnAboutFile(written < 0 ? std::strerror(errno) : "nothing written");
            return;
        }
        data += written;
        left -= std::size_t(written);
        g_file.size += std::uint64_t(written);
    }
}

}  // namespace

void Write(bool warning, std::string_view message) {
    std::lock_guard lock(g_mutex);
    std::string line = warning ? "Warning: " + std::string(message) : std::string(message);
    if (g_toStderr) std::cerr << line << '\n';
    ToFile(line);
    ToCaptures(line);
}

void Log(std::string_view message) { Write(false, message); }
void LogWarning(std::string_view message) { Write(true, message); }

void SetLogFile(const std::string& path, std::size_t maxBytes) {
    std::lock_guard lock(g_mutex);
    CloseFile();
    g_file = LogFile{};
    if (path.empty()) return;
    g_file.path = path;
    g_file.maxBytes = std::max<std::size_t>(maxBytes, 1);
    // A file already past the limit (from earlier runs) is turned over before the first line.
    if (OpenFile() && g_file.size >= g_file.maxBytes) TurnOver();
}

void SetLogToStderr(bool enabled) {
    std::lock_guard lock(g_mutex);
    g_toStderr = enabled;
}

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    std::erase(g_captures, this);
}

bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(_lines.begin(), _lines.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    });
}

}  // namespace Platform
