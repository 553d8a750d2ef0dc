#pragma once
// Requests per client address: a token bucket per address that refills at `perSecond` and
// holds up to twice that, so short bursts pass and floods are refused. Thread-safe.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Server {

class RateLimiter {
public:
    explicit RateLimiter(double perSecond) : _rate(perSecond), _burst(perSecond * 2) {}
    RateLimiter(double perSecond, double burst) : _rate(perSecond), _burst(burst) {}

    // Whether the key has a token left, without taking it.
    bool HasToken(const std::string& key) {
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(_lock);
        auto found = _buckets.find(key);
        if (found == _buckets.end()) return _burst >= 1;
        double elapsed = std::chrono::duration<double>(now - found->second.Updated).count();
        return std::min(_burst, found->second.Tokens + elapsed * _rate) >= 1;
    }

    // Takes one request's token; false when the address has none left.
    bool Admit(const std::string& address) {
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(_lock);
        if (_buckets.size() > MAX_ADDRESSES) Forget(now);
        auto [it, fresh] = _buckets.try_emplace(address, Bucket{_burst, now});
        Bucket& bucket = it->second;
        if (!fresh) {
            double elapsed = std::chrono::duration<double>(now - bucket.Updated).count();
            bucket.Tokens = std::min(_burst, bucket.Tokens + elapsed * _rate);
            bucket.Updated = now;
        }
        if (bucket.Tokens < 1) return false;
        bucket.Tokens -= 1;
        return true;
    }

private:
    static constexpr std::size_t MAX_ADDRESSES = 100000;
    struct Bucket {
        double Tokens;
        std::chrono::steady_clock::time_point Updated;
    };

    // Buckets that would be full again carry nothing worth keeping.
    void Forget(std::chrono::steady_clock::time_point now) {
        std::erase_if(_buckets, [&](const auto& entry) {
            double elapsed = std::chrono::duration<double>(now - entry.second.Updated).count();
            return entry.second.Tokens + elapsed * _rate >= _burst;
        });
    }

    double _rate;
    double _burst;
    std::mutex _lock;
    std::unordered_map<std::string, Bucket> _buckets;
};

}  // namespace Server
