// The turn countdown on the frame clock: one step per frame, exact zero, Completed once per
// run, Stop as a pause, Reset to the full time, and Duration refused while running.
#include <cmath>

#include "match_fixture.h"
#include "platform/services/errors.h"

namespace MatchTests {
namespace {

// Runs a Timer alone, without a match. The listeners keep the tick values, the number of
// completions and the order of both events, which the tests read afterwards.
class TimerTest : public MatchTest {
protected:
    void SetUp() override {
        // The base SetUp comes first because it creates the runtime and the hook that the scene
        // objects and Start() rely on.
        MatchTest::SetUp();
        timer = SceneObject::Create("timer")->AddComponent<Timer>();
        timer->Tick().Add([this](ITimer& sender, float left) {
            EXPECT_EQ(&sender, static_cast<ITimer*>(timer.Get()));
            ticks.push_back(left);
            events.push_back("Tick");
        });
        timer->Completed().Add([this](ITimer& sender, const EventArgs&) {
            EXPECT_EQ(&sender, static_cast<ITimer*>(timer.Get()));
            ++completed;
            events.push_back("Completed");
        });
    }
    // Uses up one whole frame in which the countdown takes no step, so the Frames(n) that follows
    // gives exactly n steps.
    void Start() {
        InFrame([this] { timer->StartTimer(); });
    }

    std::vector<float> ticks;
    std::vector<std::string> events;
    int completed = 0;
};

TEST_F(TimerTest, CountsDownOneFrameAtATimeFromTheFrameAfterTheStart) {
    timer->SetDuration(30);
    timer->ResetTimer();
    EXPECT_EQ(timer->TimeLeft(), 30);
    EXPECT_FALSE(timer->Running());

    Start();  // frame of the start: no step yet
    EXPECT_TRUE(timer->Running());
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(timer->TimeLeft(), 30);

    Frames(200);  // 10 s of 0.05 s frames
    ASSERT_EQ(ticks.size(), 200u);
    // Subtracting frame by frame, as the countdown does, tests every tick and not just the total;
    // the tolerance absorbs float rounding.
    float expected = 30;
    for (float left : ticks) {
        expected -= 0.05f;
        EXPECT_NEAR(left, expected, 1e-4);
    }
    EXPECT_NEAR(timer->TimeLeft(), 20, 1e-3);
    EXPECT_EQ(completed, 0);
}

TEST_F(TimerTest, StopPausesAndResetGivesTheFullTimeAgain) {
    timer->SetDuration(30);
    Start();
    Frames(20);
    // Routines step after the frame's Updates, so a stop in Update saves this frame's step.
    InFrame([this] { timer->StopTimer(); });
    // 20 steps of 0.05 s leave 29. The frame that carried the stop took no step, otherwise 28.95
    // would remain.
    const float paused = timer->TimeLeft();
    EXPECT_NEAR(paused, 30 - 20 * 0.05f, 1e-4);
    EXPECT_FALSE(timer->Running());

    const std::size_t ticksBefore = ticks.size();
    Frames(20);
    EXPECT_EQ(ticks.size(), ticksBefore);
    EXPECT_EQ(timer->TimeLeft(), paused);

    Start();
    Frames(10);
    // The second run resumes from the paused 29 and takes 10 steps, ending at 28.5 rather than
    // 29.5.
    EXPECT_NEAR(timer->TimeLeft(), paused - 10 * 0.05f, 1e-4);

    // Reset and start share one call on a counting timer. The result must show just 10 steps, 29.5
    // s, so the earlier run may not go on stepping beside the new one.
    InFrame([this] {
        timer->ResetTimer();
        EXPECT_EQ(timer->TimeLeft(), 30);
        timer->StartTimer();
    });
    Frames(10);
    EXPECT_NEAR(timer->TimeLeft(), 30 - 10 * 0.05f, 1e-4);
}

// With zero time there is no countdown to wait for: Completed fires before StartTimer returns, and
// no Tick comes before it.
TEST_F(TimerTest, StartingWithNoTimeLeftCompletesInsideTheCall) {
    timer->SetDuration(0);
    InFrame([this] {
        timer->StartTimer();
        EXPECT_EQ(completed, 1);
        EXPECT_TRUE(ticks.empty());
    });
    EXPECT_TRUE(timer->Running());  // the run ended by itself; only a reset clears it
    Frames(5);
    EXPECT_EQ(completed, 1);
}

TEST_F(TimerTest, AFrameLongerThanTheTimeLeftStopsAtExactlyZeroAndCompletesOnce) {
    timer->SetDuration(0.1f);
    Start();
    // Lengthened only after the start, so the first step takes 1 s from the 0.1 s left; the
    // remainder must be cut to zero, not to -0.9.
    clock->frameTime = 1.0f;
    Frames(1);
    EXPECT_EQ(timer->TimeLeft(), 0.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"Tick", "Completed"}));
    EXPECT_EQ(ticks.back(), 0.0f);

    Frames(5);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(timer->Running());
    // Without a reset a further start does nothing.
    InFrame([this] { timer->StartTimer(); });
    Frames(3);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(ticks.size(), 1u);

    InFrame([this] {
        timer->ResetTimer();
        timer->StartTimer();
    });
    // The reset restored 0.1 s, so a single 1 s frame finishes the new run as well.
    Frames(1);
    EXPECT_EQ(completed, 2);
}

TEST_F(TimerTest, StartingWhileCountingNeitherRestartsNorSpeedsUp) {
    timer->SetDuration(30);
    Start();
    Frames(10);
    InFrame([this] { timer->StartTimer(); });
    Frames(9);
    // 10 frames, the frame of the second start and 9 more make 20 ticks. A restart would lose the
    // middle one (19), and a second countdown would add 9 (29).
    EXPECT_EQ(ticks.size(), 20u);
    EXPECT_NEAR(timer->TimeLeft(), 30 - 20 * 0.05f, 1e-4);
}

TEST_F(TimerTest, DurationIsRefusedWhileRunningAndNothingChanges) {
    timer->SetDuration(30);
    Start();
    Frames(4);
    const float left = timer->TimeLeft();
    EXPECT_THROW(timer->SetDuration(10), InvalidOperationError);
    EXPECT_EQ(timer->Duration(), 30);
    EXPECT_EQ(timer->TimeLeft(), left);

    timer->StopTimer();
    timer->SetDuration(10);
    // On a stopped timer a new duration also replaces the time left, here about 29.8 s.
    EXPECT_EQ(timer->TimeLeft(), 10);
}

TEST_F(TimerTest, ATickListenerThatStopsTheTimerAtZeroPreventsCompleted) {
    timer->SetDuration(0.1f);
    timer->Tick().Add([this](ITimer&, float left) {
        // The exact comparison works because the last step lands on exactly zero. Tick is raised
        // before Completed, so a listener can still cancel the completion at this point.
        if (left == 0) timer->StopTimer();
    });
    Start();
    // Two steps of 0.05 s use up the 0.1 s; the third frame is there to show that no late
    // Completed follows.
    Frames(3);
    EXPECT_EQ(timer->TimeLeft(), 0.0f);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(timer->Running());
}

}  // namespace
}  // namespace MatchTests
