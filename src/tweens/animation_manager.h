#pragma once
// The game's tween service: a tween turns engine time into a progress value from 0 to 1,
// hands every value to onUpdate and calls onComplete at the end. Tweens run as routines on
// this persistent, self-creating singleton, not on the caller, so a scene change does not
// stop them: a caller that may go first cancels its tween. Main thread only.
//
// Frames of a tween, from the frame it is started in: move progress, call onUpdate(progress),
// wait a frame; once a frame has delivered exactly 1, the next frame calls onComplete.
#include <functional>

#include "platform/engine/routine.h"
#include "shell/singleton.h"

class AnimationManager : public AutoCreateSingleton<AnimationManager> {
public:
    using UpdateCallback = std::function<void(float)>;  // may be empty
    using CompleteCallback = std::function<void()>;     // may be empty

    // Linear: progress moves toward 1 by speed * frame time (speed = 1 / duration). A speed
    // of 0 or below holds the progress at 0 and never completes.
    static Engine::RoutineHandle BasicMoveTowards(UpdateCallback onUpdate,
                                                  CompleteCallback onComplete, float speed);
    // Easing, fast at first: progress moves toward 1.2 by the factor 2 * speed * frame time
    // (at most all the way), clamped to [0, 1], so it reaches exactly 1 in finitely many frames.
    static Engine::RoutineHandle BasicLerb(UpdateCallback onUpdate, CompleteCallback onComplete,
                                           float speed);
    // Stops the tween at once: neither of its callbacks is called again. An empty or finished
    // handle is ignored.
    static void CancelRoutine(const Engine::RoutineHandle& handle);
};
