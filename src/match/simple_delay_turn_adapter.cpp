#include "match/simple_delay_turn_adapter.h"

#include <algorithm>

#include "platform/engine/runtime.h"
#include "platform/services/random.h"
#include "shell/late_call.h"

namespace Game {

void CallAfterRandomDelay(DelayLimits limits, std::function<void()> completed) {
    // Limits given the wrong way round still mean the same range.
    const float low = std::min(limits.first, limits.second);
    const float high = std::max(limits.first, limits.second);
    const double target = Engine::Time::time() + double(Platform::RandomRange(low, high));
    LateCall::Create()->Call([target] { return Engine::Time::time() > target; },
                             std::move(completed));
}

void SimpleDelayTurnAdapter::StartTurn(Handle<IPlayer>, std::function<void()> completed) {
    CallAfterRandomDelay(_startDelayLimits, std::move(completed));
}

void SimpleDelayTurnAdapter::EndTurn(Handle<IPlayer>, std::function<void()> completed) {
    CallAfterRandomDelay(_endDelayLimits, std::move(completed));
}

}  // namespace Game
