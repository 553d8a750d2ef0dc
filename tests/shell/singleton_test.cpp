// Singletons across scene changes: the first copy registers and survives, a later copy
// removes its own object, and the self-creating form creates exactly one.
#include "shell/singleton.h"
#include "headless_runtime.h"

namespace SceneTests {
namespace {

using Engine::Handle;
using Engine::SceneObject;

// Counts the set-up that only the registered instance does.
class Registry : public Singleton<Registry> {
public:
    static inline int initialisations = 0;
    int id = 0;

protected:
    void Awake() override {
        Singleton::Awake();
        if (IsInstance()) ++initialisations;
    }
};

class Tracker : public AutoCreateSingleton<Tracker> {
public:
    static inline int constructed = 0;
    Tracker() { ++constructed; }
};

class SingletonTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        Registry::initialisations = 0;
        Tracker::constructed = 0;
    }
};

Handle<Registry> PlaceRegistry(const std::string& objectName, int id) {
    auto object = SceneObject::Create(objectName);
    SceneObject::Create(objectName + " child", object);
    auto registry = object->AddComponent<Registry>();
    registry->id = id;
    return registry;
}

TEST_F(SingletonTest, ACopyInALaterSceneDestroysItsOwnObjectAndTheFirstStays) {
    Handle<SceneObject> copyObject;
    RegisterScene("First", [] { PlaceRegistry("first", 1); });
    RegisterScene("Second", [&] { copyObject = PlaceRegistry("copy", 2)->SceneObjectHandle(); });

    LoadScene("First");
    auto first = Registry::Instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    EXPECT_TRUE(first->sceneObject().IsPersistent());

    LoadScene("Second");
    // The copy asked for its destruction while being created...
    ASSERT_TRUE(copyObject);
    EXPECT_TRUE(copyObject->IsDestroyed());
    EXPECT_EQ(Registry::Instance().Get(), first.Get());
    Frames(1);
    // ...and is gone, children and all, at the end of its frame.
    EXPECT_FALSE(copyObject);
    EXPECT_FALSE(SceneObject::Find("copy child"));
    ASSERT_TRUE(Registry::Instance());
    EXPECT_EQ(Registry::Instance()->id, 1);
    EXPECT_TRUE(SceneObject::Find("first child"));
    EXPECT_EQ(Registry::initialisations, 1);
}

TEST_F(SingletonTest, ASecondCopyInTheSameSceneIsNotTheInstance) {
    auto first = PlaceRegistry("first", 1);
    auto second = PlaceRegistry("second", 2);
    EXPECT_TRUE(first->IsInstance());
    EXPECT_FALSE(second->IsInstance());
    Frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(Registry::Instance()->id, 1);
}

TEST_F(SingletonTest, OnAChildItKeepsTheWholeRootAcrossSceneChanges) {
    RegisterScene("WithChild", [] {
        auto root = SceneObject::Create("root");
        SceneObject::Create("holder", root)->AddComponent<Registry>();
    });
    RegisterScene("Empty", [] {});
    LoadScene("WithChild");
    LoadScene("Empty");
    ASSERT_TRUE(Registry::Instance());
    EXPECT_EQ(Registry::Instance()->sceneObject().Name(), "holder");
    EXPECT_TRUE(SceneObject::Find("root"));
}

TEST_F(SingletonTest, InstanceReadsEmptyFromTheDestroyRequestAndANewCopyTakesOver) {
    auto first = PlaceRegistry("first", 1);
    SceneObject::Destroy(first->SceneObjectHandle());
    EXPECT_FALSE(Registry::Instance());
    // Created in the same frame, before the first is freed: it is the new instance.
    auto second = PlaceRegistry("second", 2);
    EXPECT_TRUE(second->IsInstance());
    Frames(1);
    EXPECT_FALSE(first);
    ASSERT_TRUE(Registry::Instance());
    EXPECT_EQ(Registry::Instance()->id, 2);
}

TEST_F(SingletonTest, SetInstanceReplacesTheRegisteredComponent) {
    PlaceRegistry("first", 1);
    Registry::SetInstance({});
    EXPECT_FALSE(Registry::Instance());
    auto third = PlaceRegistry("third", 3);
    EXPECT_EQ(Registry::Instance().Get(), third.Get());
}

TEST_F(SingletonTest, AutoCreateMakesOnePersistentObjectNamedAfterTheType) {
    RegisterScene("Empty", [] {});
    auto created = Tracker::Instance();
    ASSERT_TRUE(created);
    EXPECT_EQ(Tracker::Instance().Get(), created.Get());
    EXPECT_EQ(created->sceneObject().Name(), "SceneTests::(anonymous namespace)::Tracker");
    LoadScene("Empty");
    LoadScene("Empty");
    EXPECT_EQ(Tracker::Instance().Get(), created.Get());
    EXPECT_EQ(Tracker::constructed, 1);
}

TEST_F(SingletonTest, AutoCreateReturnsAPlacedCopyAndRecreatesOneThatWasDestroyed) {
    auto placed = SceneObject::Create("placed")->AddComponent<Tracker>();
    EXPECT_EQ(Tracker::Instance().Get(), placed.Get());
    SceneObject::Destroy(placed->SceneObjectHandle());
    Frames(1);
    EXPECT_FALSE(placed);
    auto recreated = Tracker::Instance();
    ASSERT_TRUE(recreated);
    EXPECT_NE(recreated->sceneObject().Name(), "placed");
}

}  // namespace
}  // namespace SceneTests
