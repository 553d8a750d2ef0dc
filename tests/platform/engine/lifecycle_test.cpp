// The component lifecycle: order of callbacks, activation through parents, destruction at the
// end of the frame, and changes to the tree made from inside the frame's walk.
#include "engine_fixture.h"

namespace EngineTests {
namespace {

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, AComponentOnAnActiveObjectAwakesAtOnceAndStartsBeforeItsFirstUpdate) {
    auto object = SceneObject::Create("object");
    AddProbe(object, "A");
    AddProbe(object, "B");
    EXPECT_EQ(TakeLog(), (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));

    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate",
                                "B.LateUpdate"}));
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsUnderAnInactiveParentWaitForActivationToAwake) {
    auto parent = SceneObject::Create("parent");
    parent->SetActive(false);
    auto child = SceneObject::Create("child", parent);
    AddProbe(child, "C");
    AddProbe(parent, "P");
    Frames(2);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());

    // Entering: parent first.
    parent->SetActive(true);
    EXPECT_EQ(TakeLog(), (Lines{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable"}));
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"P.Start", "C.Start", "P.Update", "C.Update", "P.LateUpdate",
                                "C.LateUpdate"}));

    // Leaving: children first; coming back: OnEnable only, never a second Awake or Start.
    parent->SetActive(false);
    EXPECT_EQ(TakeLog(), (Lines{"C.OnDisable", "P.OnDisable"}));
    Frames(1);
    EXPECT_TRUE(TakeLog().empty());
    parent->SetActive(true);
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"P.OnEnable", "C.OnEnable", "P.Update", "C.Update", "P.LateUpdate",
                                "C.LateUpdate"}));
}

TEST_F(LifecycleTest, AnInactiveChildStaysAsleepWhenItsParentIsActivated) {
    auto parent = SceneObject::Create("parent");
    parent->SetActive(false);
    auto child = SceneObject::Create("child", parent);
    child->SetActive(false);
    AddProbe(child, "C");
    parent->SetActive(true);
    EXPECT_TRUE(TakeLog().empty());
    child->SetActive(true);
    EXPECT_EQ(TakeLog(), (Lines{"C.Awake", "C.OnEnable"}));
}

TEST_F(LifecycleTest, DisablingAComponentStopsItsUpdatesUntilItIsEnabledAgain) {
    auto object = SceneObject::Create("object");
    auto probe = AddProbe(object, "A");
    Frames(1);
    TakeLog();
    probe->SetEnabled(false);
    EXPECT_FALSE(probe->IsActiveAndEnabled());
    Frames(2);
    EXPECT_EQ(TakeLog(), (Lines{"A.OnDisable"}));
    probe->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"A.OnEnable", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, AComponentAddedDisabledAwakesButStartsOnlyOnceEnabled) {
    auto object = SceneObject::Create("object");
    auto probe = AddProbe(object, "A");
    probe->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(TakeLog(), (Lines{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    probe->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveObjectDisablesAndBackEnables) {
    auto hidden = SceneObject::Create("hidden");
    hidden->SetActive(false);
    auto object = SceneObject::Create("object");
    AddProbe(object, "A");
    TakeLog();
    object->SetParent(hidden);
    EXPECT_EQ(TakeLog(), (Lines{"A.OnDisable"}));
    EXPECT_EQ(object->Parent(), hidden);
    object->SetParent({});
    EXPECT_EQ(TakeLog(), (Lines{"A.OnEnable"}));
    EXPECT_TRUE(hidden->Children().empty());
    EXPECT_THROW(hidden->SetParent(hidden), InvalidOperationError);
}

TEST_F(LifecycleTest, DestroyingAnObjectTearsDownChildrenFirstAtTheEndOfTheFrame) {
    auto parent = SceneObject::Create("parent");
    auto child = SceneObject::Create("child", parent);
    auto grandchild = SceneObject::Create("grandchild", child);
    auto probe = AddProbe(parent, "P");
    AddProbe(child, "C");
    AddProbe(grandchild, "G");
    Frames(1);
    TakeLog();

    SceneObject::Destroy(parent);
    EXPECT_TRUE(parent->IsDestroyed());
    EXPECT_TRUE(grandchild->IsDestroyed());
    EXPECT_TRUE(probe);  // still there until the end of the frame
    EXPECT_TRUE(TakeLog().empty());

    Frames(1);
    // Destroyed objects skip the rest of the frame, then go children first.
    EXPECT_EQ(TakeLog(), (Lines{"G.OnDisable", "G.OnDestroy", "C.OnDisable", "C.OnDestroy",
                                "P.OnDisable", "P.OnDestroy"}));
    EXPECT_FALSE(parent);
    EXPECT_FALSE(grandchild);
    EXPECT_FALSE(probe);
    EXPECT_EQ(probe.Get(), nullptr);
    EXPECT_FALSE(SceneObject::Find("child"));
}

TEST_F(LifecycleTest, AComponentThatNeverAwokeIsDestroyedWithoutOnDestroy) {
    auto object = SceneObject::Create("object");
    object->SetActive(false);
    AddProbe(object, "A");
    SceneObject::Destroy(object);
    Frames(1);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(object);
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObjectAndItsOtherComponents) {
    auto object = SceneObject::Create("object");
    auto a = AddProbe(object, "A");
    auto b = AddProbe(object, "B");
    Frames(1);
    TakeLog();
    Component::Destroy(a);
    EXPECT_TRUE(a->IsDestroyed());
    EXPECT_EQ(object->GetComponent<Probe>(), b);  // a destroyed component is not found
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"B.Update", "B.LateUpdate", "A.OnDisable", "A.OnDestroy"}));
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(object->Components().size(), 1u);
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"B.Update", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, AnUpdateThatDestroysALaterSiblingStopsItsUpdateInTheSameFrame) {
    auto first = SceneObject::Create("first");
    auto second = SceneObject::Create("second");
    auto a = AddProbe(first, "A");
    AddProbe(second, "B");
    Frames(1);
    TakeLog();
    a->onUpdate = [second] { SceneObject::Destroy(second); };
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"A.Update", "A.LateUpdate", "B.OnDisable", "B.OnDestroy"}));
    EXPECT_FALSE(second);
}

TEST_F(LifecycleTest, AnUpdateThatDestroysItsOwnObjectFinishesAndIsTornDownAtTheEnd) {
    auto object = SceneObject::Create("object");
    auto a = AddProbe(object, "A");
    AddProbe(object, "B");
    Frames(1);
    TakeLog();
    bool ranAfterDestroy = false;
    a->onUpdate = [&, self = object] {
        SceneObject::Destroy(self);
        ranAfterDestroy = self->Name() == "object";  // still safe to use within the frame
    };
    Frames(1);
    EXPECT_TRUE(ranAfterDestroy);
    EXPECT_EQ(TakeLog(),
              (Lines{"A.Update", "A.OnDisable", "B.OnDisable", "A.OnDestroy", "B.OnDestroy"}));
    EXPECT_FALSE(object);
}

TEST_F(LifecycleTest, ObjectsCreatedDuringUpdateAwakeAtOnceAndStartNextFrame) {
    auto spawner = SceneObject::Create("spawner");
    auto a = AddProbe(spawner, "A");
    Frames(1);
    TakeLog();
    Handle<SceneObject> spawned;
    a->onUpdate = [&] {
        if (spawned) return;
        spawned = SceneObject::Create("spawned");
        AddProbe(spawned, "S");
        AddProbe(SceneObject::Create("child", spawner), "K");
    };
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"A.Update", "S.Awake", "S.OnEnable", "K.Awake", "K.OnEnable",
                                "A.LateUpdate"}));
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"K.Start", "S.Start", "A.Update", "K.Update", "S.Update",
                                "A.LateUpdate", "K.LateUpdate", "S.LateUpdate"}));
}

TEST_F(LifecycleTest, OnDestroyMayDestroyOtherObjectsInTheSameFrame) {
    auto first = SceneObject::Create("first");
    auto second = SceneObject::Create("second");
    auto a = AddProbe(first, "A");
    AddProbe(second, "B");
    a->onDestroy = [second] { SceneObject::Destroy(second); };
    TakeLog();
    SceneObject::Destroy(first);
    Frames(1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(TakeLog(), (Lines{"B.Start", "B.Update", "B.LateUpdate", "A.OnDisable", "A.OnDestroy",
                                "B.OnDisable", "B.OnDestroy"}));
}

TEST_F(LifecycleTest, AnOnEnableThatDeactivatesItsObjectLeavesAConsistentState) {
    auto parent = SceneObject::Create("parent");
    parent->SetActive(false);
    auto child = SceneObject::Create("child", parent);
    auto a = AddProbe(parent, "A");
    auto c = AddProbe(child, "C");
    a->onEnable = [parent] { parent->SetActive(false); };
    parent->SetActive(true);
    // The child never saw the activation that was undone before its turn.
    EXPECT_EQ(TakeLog(), (Lines{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    EXPECT_FALSE(c->IsActiveAndEnabled());
    Frames(1);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(LifecycleTest, AnExceptionInUpdateIsLoggedAndTheFrameGoesOn) {
    Platform::LogCapture capture;
    auto a = AddProbe(SceneObject::Create("a"), "A");
    AddProbe(SceneObject::Create("b"), "B");
    a->onUpdate = [] { throw std::runtime_error("boom"); };
    Frames(1);
    EXPECT_TRUE(capture.Contains("Exception in Update: boom"));
    EXPECT_EQ(TakeLog(),
              (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start", "B.Start",
                     "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyingTheRuntimeTearsDownEveryObject) {
    auto object = SceneObject::Create("object");
    AddProbe(object, "A");
    auto persistent = SceneObject::Create("persistent");
    persistent->DontDestroyOnLoad();
    AddProbe(SceneObject::Create("child", persistent), "P");
    TakeLog();
    runtime.reset();
    EXPECT_EQ(TakeLog(), (Lines{"A.OnDisable", "A.OnDestroy", "P.OnDisable", "P.OnDestroy"}));
    EXPECT_FALSE(object);
    EXPECT_FALSE(Runtime::Exists());
}

TEST_F(LifecycleTest, OnlyOneRuntimeExistsAtATime) {
    EXPECT_EQ(&Runtime::Current(), runtime.get());
    EXPECT_THROW(Runtime(std::make_unique<FakeBackend>(kDt)), InvalidOperationError);
    EXPECT_EQ(&Runtime::Current(), runtime.get());
}

TEST_F(LifecycleTest, CreatingUnderADestroyedParentIsAnError) {
    auto parent = SceneObject::Create("parent");
    SceneObject::Destroy(parent);
    Frames(1);
    EXPECT_THROW(SceneObject::Create("child", parent), NullReferenceError);
    EXPECT_TRUE(SceneObject::Create("root", {}));
}

}  // namespace
}  // namespace EngineTests
