#pragma once
// A call made once a condition holds: LateCall::Create().Call(condition, onFinished). The
// condition is checked at once (a true condition calls back in the same frame), then once a
// frame; when it holds, onFinished runs and the LateCall's object is destroyed. The object
// belongs to the current scene, so a scene change drops a pending call. Main thread only.
#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

class LateCall : public Engine::Component {
public:
    using Condition = std::function<bool()>;

    // A new object "LateCall" in the current scene, with a LateCall on it.
    static Engine::Handle<LateCall> Create();

    // An empty condition ends at once and calls nothing (the object then stays until the
    // scene goes). An empty onFinished only destroys the object when the condition holds.
    void Call(Condition condition, std::function<void()> onFinished);

private:
    Engine::Routine WaitAndFinish(Condition condition, std::function<void()> onFinished);
};
