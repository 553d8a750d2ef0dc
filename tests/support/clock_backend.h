#pragma once
// The back end most tests run the engine on: no window and no drawing, input only from the
// Inject calls, and a frame clock the test sets (a fixed length, and optionally a queue of
// lengths used first, one per frame).
#include <deque>
#include <string>
#include <vector>

#include "platform/engine/backend.h"

namespace TestSupport {

class ClockBackend : public Engine::Backend {
public:
    float frameTime = 0.05f;
    std::deque<float> queuedFrameTimes;  // used first, one per frame

    std::vector<Engine::InputEvent> PollEvents() override { return TakeInjected(); }
    float NextDeltaTime() override {
        if (queuedFrameTimes.empty()) return frameTime;
        const float next = queuedFrameTimes.front();
        queuedFrameTimes.pop_front();
        return next;
    }
    Engine::Painter* BeginFrame() override { return nullptr; }
    void EndFrame() override {}
    void RequestScreenshot(const std::string&) override {}
    bool IsHeadless() const override { return true; }
};

}  // namespace TestSupport
