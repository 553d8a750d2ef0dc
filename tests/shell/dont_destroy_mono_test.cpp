// The persistent root: created once on first use, its children kept across scene changes.
#include "shell/dont_destroy_mono.h"
#include "headless_runtime.h"
#include "shell/simple_mono.h"

namespace SceneTests {
namespace {

using Engine::SceneObject;

using DontDestroyMonoTest = RuntimeTest;

TEST_F(DontDestroyMonoTest, ChildrenOfTheRootSurviveSceneChanges) {
    RegisterScene("Empty", [] {});
    auto root = DontDestroyMono::Instance();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->sceneObject().Name(), "");
    EXPECT_EQ(DontDestroyMono::Instance().Get(), root.Get());

    auto child = DontDestroyMono::CreateChild("download");
    child->AddComponent<SimpleMono>();
    auto sceneObject = SceneObject::Create("scene object");
    LoadScene("Empty");
    EXPECT_FALSE(sceneObject);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Parent().Get(), &root->sceneObject());
    EXPECT_TRUE(child->GetComponent<SimpleMono>());
    EXPECT_EQ(DontDestroyMono::Instance().Get(), root.Get());
}

TEST_F(DontDestroyMonoTest, ARootPlacedInASceneIsPersistentAndACopyRemovesItself) {
    RegisterScene("Placed",
                  [] { SceneObject::Create("placed root")->AddComponent<DontDestroyMono>(); });
    RegisterScene("Empty", [] {});
    LoadScene("Placed");
    auto root = DontDestroyMono::Instance();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->sceneObject().Name(), "placed root");
    auto child = DontDestroyMono::CreateChild("kept");

    auto copy = SceneObject::Create("copy")->AddComponent<DontDestroyMono>();
    LoadScene("Empty");
    EXPECT_FALSE(copy);
    EXPECT_TRUE(child);
    EXPECT_EQ(DontDestroyMono::Instance().Get(), root.Get());
}

TEST_F(DontDestroyMonoTest, ANewRootIsMadeAfterTheOldOneWasDestroyed) {
    auto root = DontDestroyMono::Instance();
    auto child = DontDestroyMono::CreateChild("child");
    SceneObject::Destroy(root->SceneObjectHandle());
    Frames(1);
    EXPECT_FALSE(child);
    auto again = DontDestroyMono::CreateChild("again");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsPersistent());
}

}  // namespace
}  // namespace SceneTests
