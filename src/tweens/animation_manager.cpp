#include "tweens/animation_manager.h"

#include <algorithm>

#include "platform/engine/runtime.h"

namespace {

constexpr float LERP_TARGET = 1.2f;  // beyond 1, so the clamped progress gets there

// One step of a tween: the progress after this frame, given the frame's duration.
using Step = float (*)(float progress, float speed, float deltaTime);

float MoveTowardsStep(float progress, float speed, float deltaTime) {
    const float maxDelta = std::max(0.0f, speed * deltaTime);
    return 1.0f - progress <= maxDelta ? 1.0f : progress + maxDelta;
}

float LerpStep(float progress, float speed, float deltaTime) {
    const float factor = std::min(1.0f, 2.0f * speed * deltaTime);
    return std::clamp(progress + (LERP_TARGET - progress) * factor, 0.0f, 1.0f);
}

Engine::Routine Tween(Step step, AnimationManager::UpdateCallback onUpdate,
                      AnimationManager::CompleteCallback onComplete, float speed) {
    float progress = 0;
    for (;;) {
        progress = step(progress, speed, Engine::Time::deltaTime());
        if (onUpdate) onUpdate(progress);
        co_await Engine::NextFrame();
        if (progress >= 1.0f) break;
    }
    if (onComplete) onComplete();
}

Engine::RoutineHandle StartTween(Step step, AnimationManager::UpdateCallback onUpdate,
                                 AnimationManager::CompleteCallback onComplete, float speed) {
    return AnimationManager::Instance()->StartRoutine(
        Tween(step, std::move(onUpdate), std::move(onComplete), speed));
}

}  // namespace

Engine::RoutineHandle AnimationManager::BasicMoveTowards(UpdateCallback onUpdate,
                                                         CompleteCallback onComplete, float speed) {
    return StartTween(MoveTowardsStep, std::move(onUpdate), std::move(onComplete), speed);
}

Engine::RoutineHandle AnimationManager::BasicLerb(UpdateCallback onUpdate,
                                                  CompleteCallback onComplete, float speed) {
    return StartTween(LerpStep, std::move(onUpdate), std::move(onComplete), speed);
}

void AnimationManager::CancelRoutine(const Engine::RoutineHandle& handle) {
    // Only tweens: a handle of some other component's routine is left alone. Never creates
    // the manager (without one, every tween has already stopped with it).
    if (!handle) return;
    auto host = handle.State()->host.lock();
    if (dynamic_cast<AnimationManager*>(host.get())) handle.Stop();
}
