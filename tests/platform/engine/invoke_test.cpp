// Named delayed and repeating invocations on engine time, owned by a component.
#include "engine_fixture.h"

namespace EngineTests {
namespace {

class InvokeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        owner = AddProbe(SceneObject::Create("owner"), "O");
    }
    // Records the frame of each call.
    std::function<void()> Recorder(std::vector<long>& frames) {
        return [&frames] { frames.push_back(Time::frameCount()); };
    }
    Handle<Probe> owner;
};

TEST_F(InvokeTest, ADelayedCallRunsOnceWhenItsTimeComes) {
    std::vector<long> frames;
    owner->Invoke("later", Recorder(frames), 0.1f);
    EXPECT_TRUE(owner->IsInvoking("later"));
    Frames(5);
    EXPECT_EQ(frames, (std::vector<long>{2}));
    EXPECT_FALSE(owner->IsInvoking("later"));
}

TEST_F(InvokeTest, ARepeatingCallRunsAfterItsDelayThenEveryPeriod) {
    std::vector<long> frames;
    owner->InvokeRepeating("tick", Recorder(frames), 0.05f, 0.1f);
    Frames(7);
    EXPECT_EQ(frames, (std::vector<long>{1, 3, 5}));
    EXPECT_TRUE(owner->IsInvoking("tick"));
}

TEST_F(InvokeTest, CancellingByNameStopsOnlyThatName) {
    std::vector<long> ticks, tocks;
    owner->InvokeRepeating("tick", Recorder(ticks), 0, 0.05f);
    owner->InvokeRepeating("tock", Recorder(tocks), 0, 0.05f);
    Frames(2);
    owner->CancelInvoke("tick");
    EXPECT_FALSE(owner->IsInvoking("tick"));
    Frames(2);
    EXPECT_EQ(ticks, (std::vector<long>{1}));
    EXPECT_EQ(tocks, (std::vector<long>{1, 2, 3}));
    owner->CancelInvoke();
    EXPECT_FALSE(owner->IsInvoking("tock"));
}

TEST_F(InvokeTest, ARepeatingCallMayCancelItselfFromInside) {
    int calls = 0;
    owner->InvokeRepeating(
        "self",
        [&] {
            if (++calls == 2) owner->CancelInvoke("self");
        },
        0, 0);
    Frames(5);
    EXPECT_EQ(calls, 2);
}

TEST_F(InvokeTest, DisablingTheOwnerCancelsItsCalls) {
    std::vector<long> frames;
    owner->InvokeRepeating("tick", Recorder(frames), 0, 0.05f);
    Frames(2);
    owner->SetEnabled(false);
    EXPECT_FALSE(owner->IsInvoking("tick"));
    owner->SetEnabled(true);
    Frames(3);
    EXPECT_EQ(frames, (std::vector<long>{1}));
}

TEST_F(InvokeTest, ADestroyedOwnerNeverCalls) {
    std::vector<long> frames;
    owner->Invoke("later", Recorder(frames), 0.1f);
    SceneObject::Destroy(owner->SceneObjectHandle());
    Frames(4);
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(owner);
}

}  // namespace
}  // namespace EngineTests
