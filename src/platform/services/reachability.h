#pragma once
// Whether the internet (in practice: the game's backend) can be reached. IsReachable is
// cheap and never blocks, so the connectivity poll may call it from the frame loop.
// Implementations: forced offline (the --offline setting, and the default until the program
// configures a backend), always on (tests), and TcpReachability (tcp_reachability.h).
#include <memory>

namespace Platform {

class Reachability {
public:
    virtual ~Reachability() = default;
    virtual bool IsReachable() const = 0;
};

class OfflineReachability : public Reachability {
public:
    bool IsReachable() const override { return false; }
};

class AlwaysOnReachability : public Reachability {
public:
    bool IsReachable() const override { return true; }
};

// The process-wide probe. Setting null restores the offline default.
void SetReachability(std::shared_ptr<Reachability> reachability);
Reachability& CurrentReachability();

}  // namespace Platform
