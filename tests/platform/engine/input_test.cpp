// Taps reach the single topmost collider; the back key, quitting and the main-thread queue.
#include <thread>

#include "engine_fixture.h"
#include "platform/engine/drawable.h"
#include "platform/engine/screen_cover.h"
#include "platform/services/main_thread_queue.h"

namespace EngineTests {
namespace {

// A square collider that records the taps it gets.
class TapTarget : public Collider {
public:
    TapTarget(std::vector<std::string>& log, std::string name, Rect area)
        : _log(log), _name(std::move(name)), _area(area) {}
    bool HitTest(Vec2 point) const override { return _area.Contains(point); }
    bool AcceptsTaps() const override { return accepts; }
    void OnTap(Vec2) override { _log.push_back(_name); }
    bool accepts = true;

private:
    std::vector<std::string>& _log;
    std::string _name;
    Rect _area;
};

class InputTest : public EngineTest {
protected:
    Handle<TapTarget> Target(const std::string& name, float depth, Handle<SceneObject> parent = {},
                             Rect area = {0, 0, 100, 100}) {
        auto object = SceneObject::Create(name, parent);
        object->transform().localPosition.z = depth;
        return object->AddComponent<TapTarget>(log, name, area);
    }
    Lines Tap(Vec2 point) {
        fake->InjectTap(point);
        Frames(1);
        return TakeLog();
    }
};

TEST_F(InputTest, ATapReachesOnlyTheNearestCollider) {
    Target("far", 5);
    Target("near", 1);
    Target("middle", 3);
    EXPECT_EQ(Tap({50, 50}), (Lines{"near"}));
}

// A close button whose advert goes the moment it is tapped.
class ClosingButton : public Collider {
public:
    explicit ClosingButton(std::vector<std::string>& log) : _log(log) {}
    bool HitTest(Vec2 point) const override { return Rect{0, 0, 100, 100}.Contains(point); }
    void OnTap(Vec2) override {
        _log.push_back("advert closed");
        SceneObject::Destroy(SceneObjectHandle());
    }

private:
    std::vector<std::string>& _log;
};

TEST_F(InputTest, APressReportedTwiceInAFrameReachesOnlyTheOverlayThatClosesOnIt) {
    Target("store plus", 5);
    auto advert = SceneObject::Create("advert");
    advert->transform().localPosition.z = 1;
    advert->AddComponent<ClosingButton>(log);

    fake->InjectTap({50, 50});
    fake->InjectTap({52, 49});  // the same press again, a hair off
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"advert closed"})) << "the store under the advert must not open";

    // Taps far apart in one frame are separate presses, and a later frame's tap is new.
    Target("right", 1, {}, {300, 0, 100, 100});
    fake->InjectTap({50, 50});
    fake->InjectTap({350, 50});
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"store plus", "right"}));
    EXPECT_EQ(Tap({50, 50}), (Lines{"store plus"}));
}

TEST_F(InputTest, UserInterfaceCollidersComeBeforeTheWorldWhateverTheirDepth) {
    Target("board", -10);
    auto canvas = SceneObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    Target("button", 10, canvas);
    EXPECT_EQ(Tap({50, 50}), (Lines{"button"}));
}

TEST_F(InputTest, AtEqualDepthTheLastInTreeOrderWins) {
    auto parent = SceneObject::Create("parent");
    Target("first", 0, parent);
    Target("second", 0, parent);
    Target("root-after", 0);
    EXPECT_EQ(Tap({50, 50}), (Lines{"root-after"}));
}

TEST_F(InputTest, CollidersThatRefuseOrAreInactiveLetTheTapThroughToTheNextOne) {
    Target("behind", 5);
    auto refusing = Target("refusing", 1);
    refusing->accepts = false;
    auto hidden = Target("hidden", 0);
    hidden->SceneObjectHandle()->SetActive(false);
    auto disabled = Target("disabled", -1);
    disabled->SetEnabled(false);
    Target("elsewhere", -2, {}, {200, 200, 10, 10});
    EXPECT_EQ(Tap({50, 50}), (Lines{"behind"}));
    EXPECT_EQ(Tap({500, 500}), (Lines{}));
    EXPECT_EQ(Tap({205, 205}), (Lines{"elsewhere"}));
}

TEST_F(InputTest, TheBackKeyReachesListenersInOrderUntilRemoved) {
    const int first = runtime->AddBackKeyListener([&] { log.push_back("first"); });
    runtime->AddBackKeyListener([&] {
        log.push_back("second");
        runtime->RemoveBackKeyListener(first);
    });
    fake->InjectBack();
    Frames(1);
    fake->InjectBack();
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"first", "second", "second"}));
}

TEST_F(InputTest, ACoveringLayerTakesTheBackKeyAndWhatItHidesNeverHearsIt) {
    runtime->AddBackKeyListener([&] { log.push_back("screen"); });
    auto cover = [&](const std::string& name, bool handles) {
        Handle<ScreenCover> layer = SceneObject::Create(name)->AddComponent<ScreenCover>();
        if (handles) layer->onBack = [this, name] { log.push_back(name); };
        return layer;
    };
    auto back = [&] {
        fake->InjectBack();
        Frames(1);
        return TakeLog();
    };
    Handle<ScreenCover> advert = cover("advert", true);
    Handle<ScreenCover> video = cover("video", true);
    EXPECT_EQ(back(), (Lines{"video"})) << "the layer enabled last is on top";
    video->SceneObjectHandle()->SetActive(false);
    EXPECT_EQ(back(), (Lines{"advert"}));
    Handle<ScreenCover> mute = cover("mute", false);
    EXPECT_EQ(back(), (Lines{})) << "a layer without a back action swallows the key";
    SceneObject::Destroy(mute->SceneObjectHandle());
    SceneObject::Destroy(advert->SceneObjectHandle());
    Frames(1);
    EXPECT_EQ(back(), (Lines{"screen"}));
}

TEST_F(InputTest, AQuitEventEndsTheLoop) {
    EXPECT_TRUE(runtime->Step());
    fake->InjectEvent({InputEvent::Kind::Quit, {}});
    EXPECT_FALSE(runtime->Step());
    EXPECT_FALSE(runtime->Step());
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST_F(InputTest, WorkPostedFromAnotherThreadRunsInTheNextFrame) {
    int ran = 0;
    std::thread worker([&] { Platform::MainThread().Post([&] { ++ran; }); });
    worker.join();
    EXPECT_EQ(ran, 0);
    Frames(1);
    EXPECT_EQ(ran, 1);
}

TEST_F(InputTest, TheClockAdvancesByTheBackEndsStep) {
    double timeInUpdate = -1;
    auto probe = AddProbe(SceneObject::Create("clock"), "C");
    probe->onUpdate = [&] { timeInUpdate = Time::time(); };
    Frames(3);
    EXPECT_NEAR(timeInUpdate, 0.1, 1e-6);
    EXPECT_FLOAT_EQ(Time::deltaTime(), kDt);
    EXPECT_EQ(Time::frameCount(), 3);
}

TEST_F(InputTest, PauseAndResumeReachTheListenersInOrderUntilRemoved) {
    std::vector<std::string> seen;
    const int first = runtime->AddPauseListener(
        [&](bool paused) { seen.push_back(paused ? "first paused" : "first resumed"); });
    runtime->AddPauseListener(
        [&](bool paused) { seen.push_back(paused ? "second paused" : "second resumed"); });
    fake->InjectEvent({InputEvent::Kind::Pause, {}});
    Frames(1);
    runtime->RemovePauseListener(first);
    fake->InjectEvent({InputEvent::Kind::Resume, {}});
    Frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first paused", "second paused", "second resumed"}));
}

}  // namespace
}  // namespace EngineTests
