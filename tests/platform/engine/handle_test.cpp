// Checked handles: an empty handle reads as null through Get, and dereferencing one is a
// logic error that names the type, caught by the frame loop's guard inside a frame.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine_fixture.h"
#include "platform/services/log.h"

namespace EngineTests {
namespace {

using HandleTest = EngineTest;

// The message of the logic error thrown by `dereference`, or "" when nothing is thrown.
template <class F>
std::string LogicErrorOf(F&& dereference) {
    try {
        dereference();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

TEST_F(HandleTest, DereferencingAnEmptyOrDestroyedHandleThrowsALogicErrorNamingTheType) {
    Handle<SceneObject> never;
    EXPECT_EQ(never.Get(), nullptr);
    EXPECT_NE(LogicErrorOf([&] { (void)never->ActiveSelf(); }).find("Handle<Engine::SceneObject>"),
              std::string::npos);

    auto object = SceneObject::Create("object");
    Handle<Probe> probe = AddProbe(object, "P");
    EXPECT_EQ(LogicErrorOf([&] { (void)probe->Enabled(); }), "");
    SceneObject::Destroy(object);
    Frames(1);
    ASSERT_FALSE(probe);
    EXPECT_NE(LogicErrorOf([&] { (void)(*probe).Enabled(); }).find("Handle<EngineTests::"),
              std::string::npos);
}

TEST_F(HandleTest, AnUpdateThatDereferencesADestroyedTargetIsLoggedAndTheFrameGoesOn) {
    auto target = SceneObject::Create("target");
    auto watcher = SceneObject::Create("watcher");
    Handle<SceneObject> targetHandle = target;
    Handle<Probe> probe = AddProbe(watcher, "W");
    probe->onUpdate = [targetHandle] { (void)targetHandle->ActiveSelf(); };
    AddProbe(watcher, "Next");
    Frames(1);
    SceneObject::Destroy(target);
    Frames(1);  // the target goes at the end of this frame

    Platform::LogCapture capture;
    TakeLog();
    Frames(1);
    EXPECT_TRUE(capture.Contains("Handle<Engine::SceneObject>"));
    // The faulty update ends; the next component still runs this frame.
    const Lines lines = TakeLog();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Next.Update"), lines.end());
}

}  // namespace
}  // namespace EngineTests
