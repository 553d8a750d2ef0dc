// Delayed calls: the frame in which the callback comes, the once-a-frame check, and the
// call that dies with its scene.
#include "shell/late_call.h"
#include "headless_runtime.h"
#include "platform/services/log.h"

namespace SceneTests {
namespace {

using Engine::SceneObject;
using Engine::Time;

using LateCallTest = RuntimeTest;

TEST_F(LateCallTest, ATrueConditionCallsBackInTheSameFrameAndTheObjectGoesAtItsEnd) {
    long calledInFrame = -1;
    long createdInFrame = -1;
    Engine::Handle<SceneObject> object;
    Frames(2);
    InNextFrame([&] {
        createdInFrame = Time::frameCount();
        auto call = LateCall::Create();
        object = call->SceneObjectHandle();
        EXPECT_EQ(object->Name(), "LateCall");
        call->Call([] { return true; }, [&] { calledInFrame = Time::frameCount(); });
        EXPECT_EQ(calledInFrame, createdInFrame);  // inside Call itself
    });
    EXPECT_EQ(calledInFrame, createdInFrame);
    EXPECT_FALSE(object);
}

TEST_F(LateCallTest, TheConditionIsCheckedOnceAFrameUntilItHolds) {
    // Waits for a moment of engine time, as the delayed turn adapters do.
    std::vector<long> checkedInFrames;
    long calledInFrame = -1;
    int calls = 0;
    const double target = 0.2;  // frames of 0.05 s: frame 4 starts at 0.2
    auto call = LateCall::Create();
    auto object = call->SceneObjectHandle();
    call->Call(
        [&] {
            checkedInFrames.push_back(Time::frameCount());
            return Time::time() + 1e-6 >= target;
        },
        [&] {
            ++calls;
            calledInFrame = Time::frameCount();
        });
    Frames(8);
    EXPECT_EQ(checkedInFrames, (std::vector<long>{0, 1, 2, 3, 4}));
    EXPECT_EQ(calledInFrame, 4);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(object);
}

TEST_F(LateCallTest, AnEmptyConditionEndsAtOnceWithoutCalling) {
    bool called = false;
    auto call = LateCall::Create();
    call->Call({}, [&] { called = true; });
    Frames(3);
    EXPECT_FALSE(called);
    EXPECT_TRUE(call);  // only the routine ends; the object goes with its scene
}

TEST_F(LateCallTest, AnEmptyCallbackStillRemovesTheObject) {
    auto call = LateCall::Create();
    call->Call([] { return true; }, {});
    Frames(1);
    EXPECT_FALSE(call);
}

TEST_F(LateCallTest, ASceneChangeDropsThePendingCall) {
    RegisterScene("Next", [] {});
    bool ready = false, called = false;
    auto call = LateCall::Create();
    call->Call([&] { return ready; }, [&] { called = true; });
    Frames(2);
    LoadScene("Next");
    EXPECT_FALSE(call);
    ready = true;
    Frames(3);
    EXPECT_FALSE(called);
}

TEST_F(LateCallTest, AFailingCallbackIsLoggedAndTheObjectStillGoes) {
    Platform::LogCapture capture;
    auto call = LateCall::Create();
    call->Call([] { return true; }, [] { throw std::runtime_error("callback broke"); });
    Frames(1);
    EXPECT_FALSE(call);
    EXPECT_TRUE(capture.Contains("callback broke"));
}

TEST_F(LateCallTest, CallsOnSeparateObjectsRunIndependently) {
    std::vector<std::string> order;
    bool firstReady = false;
    auto first = LateCall::Create();
    auto second = LateCall::Create();
    first->Call([&] { return firstReady; }, [&] { order.push_back("first"); });
    second->Call([&] { return Time::frameCount() >= 2; }, [&] { order.push_back("second"); });
    Frames(4);
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(first);
    firstReady = true;
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

}  // namespace
}  // namespace SceneTests
