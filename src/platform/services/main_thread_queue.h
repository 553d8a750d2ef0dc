#pragma once
// Worker threads (network, disk) hand their results to this queue; the frame loop drains it
// once a frame on the main thread, so every completion reaches game code on the main thread.
#include <functional>
#include <mutex>
#include <vector>

namespace Platform {

class MainThreadQueue {
public:
    // Thread-safe.
    void Post(std::function<void()> work);
    // Main thread: runs everything posted before the call, in posting order. Work posted
    // while draining waits for the next drain. Returns how many ran.
    int Drain();
    bool Empty() const;

private:
    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _pending;
};

// The queue the frame loop drains.
MainThreadQueue& MainThread();

}  // namespace Platform
