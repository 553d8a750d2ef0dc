#include "platform/services/main_thread_queue.h"

namespace Platform {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(_mutex);
    _pending.push_back(std::move(work));
}

int MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        batch.swap(_pending);
    }
    for (auto& work : batch)
        if (work) work();
    return static_cast<int>(batch.size());
}

bool MainThreadQueue::Empty() const {
    std::lock_guard lock(_mutex);
    return _pending.empty();
}

MainThreadQueue& MainThread() {
    static MainThreadQueue queue;
    return queue;
}

}  // namespace Platform
