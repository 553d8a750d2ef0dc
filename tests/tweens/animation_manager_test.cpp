// Tweens frame by frame on a scripted clock: the values each frame delivers, the frame of
// the completion, cancelling, and tweens outliving the scene that started them.
#include <cmath>

#include "tweens/animation_manager.h"
#include "headless_runtime.h"

namespace SceneTests {
namespace {

using Engine::RoutineHandle;
using Engine::Time;

// What a tween did in each frame, in order: its values and the frame of its completion.
struct TweenRecord {
    std::vector<float> values;
    std::vector<long> valueFrames;
    long completedInFrame = -1;
    int completions = 0;

    AnimationManager::UpdateCallback OnUpdate() {
        return [this](float value) {
            values.push_back(value);
            valueFrames.push_back(Time::frameCount());
        };
    }
    AnimationManager::CompleteCallback OnComplete() {
        return [this] {
            ++completions;
            completedInFrame = Time::frameCount();
        };
    }
};

class AnimationManagerTest : public RuntimeTest {
protected:
    // Starts the tween inside the Update of the next frame, as game code does; returns the
    // frame it started in.
    long StartInNextFrame(std::function<RoutineHandle()> start) {
        long frame = -1;
        InNextFrame([&] {
            frame = Time::frameCount();
            handle = start();
        });
        return frame;
    }

    RoutineHandle handle;
};

TEST_F(AnimationManagerTest, LinearTweensDeliverTheirValuesAndCompleteAFrameAfterTheOne) {
    struct Case {
        const char* name;
        float speed;
        std::vector<float> frameTimes;  // from the starting frame on; then 0.05 s
        std::vector<float> values;
        long completionOffset;  // frames after the starting frame
    };
    const std::vector<Case> cases = {
        {"speed 5 at 0.05 s frames lasts 0.2 s", 5, {}, {0.25f, 0.5f, 0.75f, 1}, 4},
        {"a first frame longer than the tween", 5, {0.5f}, {1}, 1},
        {"frames of varying length", 2, {0.1f, 0.3f, 0.05f, 0.4f}, {0.2f, 0.8f, 0.9f, 1}, 4},
        {"speed 1 at 0.1 s frames",
         1,
         {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},
         {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1},
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TweenRecord record;
        Frames(1);
        clock->queuedFrameTimes.assign(c.frameTimes.begin(), c.frameTimes.end());
        const long start = StartInNextFrame([&] {
            return AnimationManager::BasicMoveTowards(record.OnUpdate(), record.OnComplete(),
                                                      c.speed);
        });
        Frames(20);
        ASSERT_EQ(record.values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_NEAR(record.values[i], c.values[i], 1e-5f) << "value " << i;
            EXPECT_EQ(record.valueFrames[i], start + long(i)) << "value " << i;
        }
        EXPECT_EQ(record.values.back(), 1.0f);  // exactly
        EXPECT_EQ(record.completedInFrame, start + c.completionOffset);
        EXPECT_EQ(record.completions, 1);
        EXPECT_FALSE(handle.IsRunning());
    }
}

TEST_F(AnimationManagerTest, AnEasingTweenSlowsDownAndReachesExactlyOne) {
    clock->frameTime = 0.1f;
    TweenRecord record;
    const long start = StartInNextFrame(
        [&] { return AnimationManager::BasicLerb(record.OnUpdate(), record.OnComplete(), 1); });
    Frames(40);
    ASSERT_GE(record.values.size(), 3u);
    EXPECT_NEAR(record.values[0], 0.24f, 1e-5f);
    EXPECT_NEAR(record.values[1], 0.432f, 1e-5f);
    EXPECT_NEAR(record.values[2], 0.5856f, 1e-5f);
    // 1.2 - 1.2 * 0.8^n first reaches 1 at n = 9.
    ASSERT_EQ(record.values.size(), 9u);
    EXPECT_EQ(record.values.back(), 1.0f);
    for (std::size_t i = 1; i < record.values.size(); ++i) {
        EXPECT_GT(record.values[i], record.values[i - 1]);
        if (i >= 2) {  // slowing down; the clamp only shortens the last step
            EXPECT_LT(record.values[i] - record.values[i - 1],
                      record.values[i - 1] - record.values[i - 2] + 1e-6f);
        }
    }
    EXPECT_EQ(record.completedInFrame, start + 9);
    EXPECT_EQ(record.completions, 1);
}

TEST_F(AnimationManagerTest, AVeryFastEasingTweenJumpsToOne) {
    TweenRecord record;
    const long start = StartInNextFrame(
        [&] { return AnimationManager::BasicLerb(record.OnUpdate(), record.OnComplete(), 100); });
    Frames(5);
    EXPECT_EQ(record.values, (std::vector<float>{1}));
    EXPECT_EQ(record.completedInFrame, start + 1);
}

TEST_F(AnimationManagerTest, ACancelledTweenDeliversNothingMoreAndNeverCompletes) {
    TweenRecord record;
    StartInNextFrame([&] {
        return AnimationManager::BasicMoveTowards(record.OnUpdate(), record.OnComplete(), 5);
    });
    Frames(1);
    ASSERT_EQ(record.values.size(), 2u);
    AnimationManager::CancelRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    Frames(10);
    EXPECT_EQ(record.values.size(), 2u);
    EXPECT_EQ(record.completions, 0);
    AnimationManager::CancelRoutine(handle);  // again: nothing happens
    AnimationManager::CancelRoutine({});
}

TEST_F(AnimationManagerTest, ATweenCancelledFromItsOwnUpdateStopsThere) {
    std::vector<float> values;
    bool completed = false;
    StartInNextFrame([&] {
        return AnimationManager::BasicMoveTowards(
            [&](float value) {
                values.push_back(value);
                if (values.size() == 3) AnimationManager::CancelRoutine(handle);
            },
            [&] { completed = true; }, 5);
    });
    Frames(10);
    EXPECT_EQ(values.size(), 3u);
    EXPECT_FALSE(completed);
}

TEST_F(AnimationManagerTest, TweensRunSideBySideAndCancellingOneLeavesTheOthers) {
    TweenRecord slow, fast, cancelled;
    RoutineHandle toCancel;
    StartInNextFrame([&] {
        AnimationManager::BasicMoveTowards(slow.OnUpdate(), slow.OnComplete(), 2);
        toCancel = AnimationManager::BasicLerb(cancelled.OnUpdate(), cancelled.OnComplete(), 1);
        return AnimationManager::BasicMoveTowards(fast.OnUpdate(), fast.OnComplete(), 10);
    });
    AnimationManager::CancelRoutine(toCancel);
    Frames(20);
    EXPECT_EQ(fast.values.size(), 2u);
    EXPECT_EQ(slow.values.size(), 10u);
    EXPECT_EQ(fast.completions, 1);
    EXPECT_EQ(slow.completions, 1);
    EXPECT_EQ(cancelled.values.size(), 1u);
    EXPECT_EQ(cancelled.completions, 0);
}

TEST_F(AnimationManagerTest, CancelRoutineLeavesOtherComponentsRoutinesAlone) {
    auto host = Engine::SceneObject::Create("host")->AddComponent<Hook>();
    int resumed = 0;
    auto counting = [](int& n) -> Engine::Routine {
        for (;;) {
            ++n;
            co_await Engine::NextFrame();
        }
    };
    auto other = host->StartRoutine(counting(resumed));
    AnimationManager::CancelRoutine(other);
    Frames(3);
    EXPECT_TRUE(other.IsRunning());
    EXPECT_EQ(resumed, 3);  // at its start, then in frames 1 and 2
}

TEST_F(AnimationManagerTest, ATweenGoesOnAcrossASceneChange) {
    RegisterScene("Next", [] {});
    TweenRecord record;
    StartInNextFrame([&] {
        return AnimationManager::BasicMoveTowards(record.OnUpdate(), record.OnComplete(), 5);
    });
    LoadScene("Next");
    Frames(5);
    EXPECT_EQ(record.values.size(), 4u);
    EXPECT_EQ(record.completions, 1);
}

TEST_F(AnimationManagerTest, ANonPositiveSpeedNeverMovesNorCompletes) {
    for (float speed : {0.0f, -3.0f}) {
        SCOPED_TRACE(speed);
        TweenRecord linear, easing;
        RoutineHandle linearHandle;
        StartInNextFrame([&] {
            linearHandle =
                AnimationManager::BasicMoveTowards(linear.OnUpdate(), linear.OnComplete(), speed);
            return AnimationManager::BasicLerb(easing.OnUpdate(), easing.OnComplete(), speed);
        });
        Frames(30);
        for (float value : linear.values) EXPECT_EQ(value, 0.0f);
        for (float value : easing.values) EXPECT_EQ(value, 0.0f);
        EXPECT_EQ(linear.values.size(), 31u);
        EXPECT_EQ(linear.completions + easing.completions, 0);
        AnimationManager::CancelRoutine(linearHandle);
        AnimationManager::CancelRoutine(handle);
    }
}

TEST_F(AnimationManagerTest, TheManagerIsCreatedOnceOnFirstUse) {
    EXPECT_FALSE(Singleton<AnimationManager>::Instance());
    StartInNextFrame([] { return AnimationManager::BasicMoveTowards({}, {}, 1); });
    auto manager = Singleton<AnimationManager>::Instance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->sceneObject().Name(), "AnimationManager");
    EXPECT_TRUE(manager->sceneObject().IsPersistent());
    StartInNextFrame([] { return AnimationManager::BasicLerb({}, {}, 1); });
    EXPECT_EQ(Singleton<AnimationManager>::Instance().Get(), manager.Get());
}

TEST_F(AnimationManagerTest, TweensStopWithTheManagerWithoutTouchingTheirCallbacks) {
    TweenRecord record;
    StartInNextFrame([&] {
        return AnimationManager::BasicMoveTowards(record.OnUpdate(), record.OnComplete(), 1);
    });
    Engine::SceneObject::Destroy(AnimationManager::Instance()->SceneObjectHandle());
    Frames(30);
    EXPECT_EQ(record.values.size(), 2u);  // the starting frame and the destroying one
    EXPECT_EQ(record.completions, 0);
    EXPECT_FALSE(handle.IsRunning());
}

}  // namespace
}  // namespace SceneTests
