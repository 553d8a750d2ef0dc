#pragma once
// Reachability by experiment: a worker thread tries a TCP connection to the backend's address
// about once a second (with a short timeout) and caches the answer, so IsReachable only reads
// a flag. Until the first attempt has finished it reports false.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/services/reachability.h"

namespace Platform {

// A host and port from "host:port", "[::1]:port" or a URL "http(s)://host[:port][/path]"
// (the port then defaults to 80 or 443). Nothing for anything else.
struct HostPort {
    std::string host;
    std::uint16_t port = 0;
    static std::optional<HostPort> Parse(std::string_view address);
};

// One connection attempt; true when host:port accepted a TCP connection within the timeout.
bool ProbeTcp(const HostPort& address, std::chrono::milliseconds timeout);

class TcpReachability : public Reachability {
public:
    struct Options {
        std::chrono::milliseconds interval{1000};
        std::chrono::milliseconds timeout{800};
    };

    TcpReachability(HostPort address, Options options);
    explicit TcpReachability(HostPort address) : TcpReachability(std::move(address), Options{}) {}
    ~TcpReachability() override;  // stops and joins the worker
    TcpReachability(const TcpReachability&) = delete;
    TcpReachability& operator=(const TcpReachability&) = delete;

    // The first call waits for the first attempt (at most its timeout and a little more): a
    // game that asks at once on a busy machine must not take a live server for offline.
    bool IsReachable() const override;
    // How many attempts have finished; lets tests wait for a fresh answer.
    long CheckCount() const { return _checks.load(); }

private:
    void Run();

    HostPort _address;
    Options _options;
    std::atomic<bool> _reachable{false};
    std::atomic<long> _checks{0};
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    mutable std::condition_variable _answered;
    bool _stopping = false;
    std::thread _worker;
};

}  // namespace Platform
