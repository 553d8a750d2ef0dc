#include "platform/services/log.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <mutex>

namespace Platform {
namespace {

std::mutex g_mutex;  // worker threads may log too
std::ofstream g_file;
bool g_toStderr = true;
std::vector<LogCapture*> g_captures;

}  // namespace

void Write(bool warning, std::string_view message) {
    std::lock_guard lock(g_mutex);
    std::string line = warning ? "Warning: " + std::string(message) : std::string(message);
    if (g_toStderr) std::cerr << line << '\n';
    if (g_file.is_open()) g_file << line << std::endl;
    for (LogCapture* capture : g_captures) capture->_lines.push_back(line);
}

void Log(std::string_view message) { Write(false, message); }
void LogWarning(std::string_view message) { Write(true, message); }

void SetLogFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (g_file.is_open()) g_file.close();
    if (!path.empty()) g_file.open(path, std::ios::app);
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
