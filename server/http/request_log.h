#pragma once
// One log line per request: method, path (the query is left out), status, time taken. No
// header is logged, so tickets never reach the log.
#include <chrono>
#include <functional>
#include <string>

namespace Server {

struct RequestLogLine {
    std::string Method;
    std::string Path;
    unsigned Status = 0;
    std::chrono::steady_clock::time_point Started;
};

using RequestLog = std::function<void(const RequestLogLine& line)>;

// Writes the lines to standard error, whole lines even from several threads.
RequestLog StandardErrorLog();
// The path part of a request target, cut at the first '?' and at most 200 bytes long, with
// control characters replaced, so no client can forge lines in the log.
std::string LoggablePath(std::string_view target);

}  // namespace Server
