#include "server/http/request_log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace Server {

RequestLog StandardErrorLog() {
    auto lock = std::make_shared<std::mutex>();
    return [lock](const RequestLogLine& line) {
        auto elapsed = std::chrono::duration<double, std::milli>(
                           std::chrono::steady_clock::now() - line.Started)
                           .count();
        std::lock_guard guard(*lock);
        std::fprintf(stderr, "%s %s %u %.1fms\n", line.Method.c_str(), line.Path.c_str(),
                     line.Status, elapsed);
    };
}

std::string LoggablePath(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    if (path.size() > 200) path = path.substr(0, 200);
    std::string text(path);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ' ') c = '_';
    return text.empty() ? "-" : text;
}

}  // namespace Server
