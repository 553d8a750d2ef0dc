// Routines: every wait with exact frames on the fixed 0.05 s clock, nesting, and stopping
// (by handle, from inside, with the host) with the frame's locals destroyed, never resumed.
#include "platform/engine/routine.h"
#include "engine_fixture.h"

namespace EngineTests {
namespace {

using RoutineTest = EngineTest;

// Sets a flag when destroyed: shows that a stopped routine's locals were cleaned up.
struct Sentinel {
    bool& destroyed;
    ~Sentinel() { destroyed = true; }
};

// Records the frame of each resumption, forever.
Routine CountFrames(std::vector<long>& frames, bool& localDestroyed) {
    Sentinel sentinel{localDestroyed};
    for (;;) {
        frames.push_back(Time::frameCount());
        co_await NextFrame();
    }
}

// Records the frame in which it goes on after one wait.
Routine AfterWait(detail::WaitAwaiter wait, std::vector<long>& frames) {
    frames.push_back(Time::frameCount());
    co_await std::move(wait);
    frames.push_back(Time::frameCount());
}

class Flag : public IWaitCondition {
public:
    bool keepWaiting = true;
    bool KeepWaiting() const override { return keepWaiting; }
};

// Starts the routines in frame 0's Start, the way game code does. Tests end by destroying
// the runtime, since the routines refer to their locals.
class RoutineTestHost : public EngineTest {
protected:
    Handle<Probe> Host(std::function<void(Probe&)> atStart) {
        auto probe = AddProbe(SceneObject::Create("host"), "H");
        probe->onStart = [probe, atStart] { atStart(*probe); };
        return probe;
    }
};

TEST_F(RoutineTestHost, EachWaitGoesOnInTheExpectedFrame) {
    bool set = false, cleared = false;
    auto flag = std::make_shared<Flag>();
    struct Case {
        const char* name;
        std::function<detail::WaitAwaiter()> wait;
        std::vector<long> expected;  // start frame, then the frame it went on
    };
    const std::vector<Case> cases = {
        {"next frame", [] { return NextFrame(); }, {0, 1}},
        {"zero seconds", [] { return Seconds(0); }, {0, 1}},
        {"two frames of seconds", [] { return Seconds(0.1f); }, {0, 2}},
        {"seconds between frames", [] { return Seconds(0.12f); }, {0, 3}},
        {"until", [&] { return Until([&] { return set; }); }, {0, 4}},
        {"while", [&] { return While([&] { return !cleared; }); }, {0, 5}},
        {"end of frame", [] { return EndOfFrame(); }, {0, 0}},
        {"condition object", [&] { return WaitFor(flag); }, {0, 6}},
        {"an ended routine", [] { return WaitFor(RoutineHandle()); }, {0, 0}},
    };
    std::vector<std::vector<long>> frames(cases.size());
    Host([&](Probe& host) {
        for (std::size_t i = 0; i < cases.size(); ++i)
            host.StartRoutine(AfterWait(cases[i].wait(), frames[i]));
    });
    // The conditions change in Update, which runs before routines resume.
    auto switcher = AddProbe(SceneObject::Create("switcher"), "S");
    switcher->onUpdate = [&] {
        set = Time::frameCount() >= 4;
        cleared = Time::frameCount() >= 5;
        flag->keepWaiting = Time::frameCount() < 6;
    };
    Frames(8);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(frames[i], cases[i].expected);
    }
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, EndOfFrameRoutinesResumeAfterLateUpdateAndOnceAFrame) {
    Host([&](Probe& host) {
        host.StartRoutine([](std::vector<std::string>& log) -> Routine {
            for (int i = 0; i < 2; ++i) {
                co_await EndOfFrame();
                log.push_back("end of frame " + std::to_string(Time::frameCount()));
            }
        }(log));
    });
    Frames(2);
    EXPECT_EQ(TakeLog(), (Lines{"H.Awake", "H.OnEnable", "H.Start", "H.Update", "H.LateUpdate",
                                "end of frame 0", "H.Update", "H.LateUpdate", "end of frame 1"}));
    runtime.reset();  // routines hold references to this test's locals
}

Routine Inner(std::vector<std::string>& log) {
    log.push_back("inner " + std::to_string(Time::frameCount()));
    co_await NextFrame();
    co_await NextFrame();
    log.push_back("inner done " + std::to_string(Time::frameCount()));
}

Routine Outer(Component& host, std::vector<std::string>& log) {
    auto inner = host.StartRoutine(Inner(log));
    co_await WaitFor(inner);
    log.push_back("outer " + std::to_string(Time::frameCount()));
    co_await WaitFor(inner);  // already over: goes on at once
    log.push_back("outer again " + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTestHost, AnOuterRoutineGoesOnInTheFrameItsInnerRoutineEnds) {
    RoutineHandle outer;
    auto host = Host([&](Probe& h) { outer = h.StartRoutine(Outer(h, log)); });
    Frames(4);
    std::erase_if(log, [](const std::string& line) { return line.starts_with("H."); });
    EXPECT_EQ(TakeLog(), (Lines{"inner 0", "inner done 2", "outer 2", "outer again 2"}));
    EXPECT_TRUE(outer.IsDone());
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, WaitingForAStoppedRoutineGoesOnInThatFrame) {
    RoutineHandle inner;
    std::vector<long> frames;
    bool innerLocal = false;
    auto host = Host([&](Probe& h) {
        inner = h.StartRoutine(CountFrames(frames, innerLocal));
        h.StartRoutine([](RoutineHandle other, std::vector<std::string>& log) -> Routine {
            co_await WaitFor(other);
            log.push_back("went on " + std::to_string(Time::frameCount()));
        }(inner, log));
    });
    auto stopper = AddProbe(SceneObject::Create("stopper"), "S");
    stopper->onUpdate = [&] {
        if (Time::frameCount() == 2) inner.Stop();
    };
    Frames(4);
    EXPECT_TRUE(innerLocal);
    EXPECT_EQ(frames, (std::vector<long>{0, 1}));
    EXPECT_TRUE(std::find(log.begin(), log.end(), "went on 2") != log.end());
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, DestroyingTheHostDestroysTheRoutineFrameAtTheEndOfTheFrame) {
    std::vector<long> frames;
    bool localDestroyed = false;
    RoutineHandle routine;
    auto host =
        Host([&](Probe& h) { routine = h.StartRoutine(CountFrames(frames, localDestroyed)); });
    Frames(2);
    SceneObject::Destroy(host->SceneObjectHandle());
    EXPECT_FALSE(localDestroyed);  // the request waits for the end of the frame
    Frames(1);
    EXPECT_TRUE(localDestroyed);
    EXPECT_TRUE(routine.IsDone());
    Frames(3);
    EXPECT_EQ(frames, (std::vector<long>{0, 1, 2}));
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, DisablingTheHostStopsItsRoutinesAtOnce) {
    std::vector<long> frames;
    bool localDestroyed = false;
    RoutineHandle routine;
    auto host =
        Host([&](Probe& h) { routine = h.StartRoutine(CountFrames(frames, localDestroyed)); });
    Frames(2);
    host->SceneObjectHandle()->SetActive(false);
    EXPECT_TRUE(localDestroyed);
    EXPECT_FALSE(routine.IsRunning());
    host->SceneObjectHandle()->SetActive(true);
    Frames(2);
    EXPECT_EQ(frames, (std::vector<long>{0, 1}));  // a disabled host does not resume them
    runtime.reset();                               // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, StopByHandleAndStopAllEndOnlyTheirRoutines) {
    std::vector<long> a, b, c;
    bool aLocal = false, bLocal = false, cLocal = false;
    RoutineHandle ra, rb;
    auto host = Host([&](Probe& h) {
        ra = h.StartRoutine(CountFrames(a, aLocal));
        rb = h.StartRoutine(CountFrames(b, bLocal));
    });
    auto other = AddProbe(SceneObject::Create("other"), "O");
    other->onStart = [&, other] { other->StartRoutine(CountFrames(c, cLocal)); };
    Frames(1);
    host->StopRoutine(ra);
    EXPECT_TRUE(aLocal);
    EXPECT_TRUE(rb.IsRunning());
    host->StopAllRoutines();
    EXPECT_TRUE(bLocal);
    Frames(2);
    EXPECT_FALSE(cLocal);
    EXPECT_EQ(a, (std::vector<long>{0}));
    EXPECT_EQ(c, (std::vector<long>{0, 1, 2}));
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, ARoutineThatStopsItselfEndsAtItsNextWait) {
    RoutineHandle self;
    bool localDestroyed = false;
    auto host = Host([&](Probe& h) {
        self = h.StartRoutine(
            [](RoutineHandle& me, std::vector<std::string>& log, bool& destroyed) -> Routine {
                Sentinel sentinel{destroyed};
                co_await NextFrame();
                me.Stop();
                log.push_back("after stop");
                co_await NextFrame();
                log.push_back("never");
            }(self, log, localDestroyed));
    });
    Frames(3);
    EXPECT_TRUE(localDestroyed);
    EXPECT_TRUE(self.IsDone());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "after stop") != log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "never") == log.end());
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, ARoutineThatDisablesItsHostEndsAtItsNextWait) {
    bool localDestroyed = false;
    auto host = Host([&](Probe& h) {
        h.StartRoutine([](Probe& me, std::vector<std::string>& log, bool& destroyed) -> Routine {
            Sentinel sentinel{destroyed};
            co_await NextFrame();
            me.SetEnabled(false);
            log.push_back("after disable");
            co_await NextFrame();
            log.push_back("never");
        }(h, log, localDestroyed));
    });
    Frames(3);
    EXPECT_TRUE(localDestroyed);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "after disable") != log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "never") == log.end());
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, ARoutineThatDestroysItsHostObjectRunsOnUntilTheEndOfTheFrame) {
    bool localDestroyed = false;
    auto host = Host([&](Probe& h) {
        h.StartRoutine([](Probe& me, std::vector<std::string>& log, bool& destroyed) -> Routine {
            Sentinel sentinel{destroyed};
            co_await NextFrame();
            SceneObject::Destroy(me.SceneObjectHandle());
            co_await EndOfFrame();
            log.push_back("end of frame " + std::to_string(Time::frameCount()));
            co_await NextFrame();
            log.push_back("never");
        }(h, log, localDestroyed));
    });
    Frames(3);
    EXPECT_TRUE(localDestroyed);
    EXPECT_FALSE(host);
    EXPECT_TRUE(std::find(log.begin(), log.end(), "end of frame 1") != log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(), "never") == log.end());
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, AnExceptionEndsOnlyItsRoutineWithAWarning) {
    Platform::LogCapture capture;
    std::vector<long> frames;
    bool localDestroyed = false;
    RoutineHandle failing;
    Host([&](Probe& h) {
        failing = h.StartRoutine([](bool& destroyed) -> Routine {
            Sentinel sentinel{destroyed};
            co_await NextFrame();
            throw std::runtime_error("routine broke");
        }(localDestroyed));
        h.StartRoutine(CountFrames(frames, localDestroyed));
    });
    Frames(3);
    EXPECT_TRUE(capture.Contains("routine broke"));
    EXPECT_TRUE(failing.IsDone());
    EXPECT_EQ(frames, (std::vector<long>{0, 1, 2}));
    runtime.reset();  // routines hold references to this test's locals
}

TEST_F(RoutineTestHost, StartingOnAnInactiveHostIsRefusedAndTheRoutineDiscarded) {
    Platform::LogCapture capture;
    auto object = SceneObject::Create("inactive");
    object->SetActive(false);
    auto probe = AddProbe(object, "P");
    auto token = std::make_shared<int>(0);
    auto handle = probe->StartRoutine([](std::shared_ptr<int> held) -> Routine {
        (void)held;
        co_await NextFrame();
    }(token));
    EXPECT_FALSE(handle);
    EXPECT_TRUE(handle.IsDone());
    EXPECT_EQ(token.use_count(), 1);  // the routine's copy went with its frame
    EXPECT_TRUE(capture.Contains("not active and enabled"));
    runtime.reset();  // routines hold references to this test's locals
}

}  // namespace
}  // namespace EngineTests
