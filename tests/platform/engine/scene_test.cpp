// Scene changes at the end of the frame, persistent objects, background loads with held
// activation, notifications and lookup by name.
#include "engine_fixture.h"

namespace EngineTests {
namespace {

class SceneTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SceneManager::Register("First", [this] {
            auto root = SceneObject::Create("first-root");
            AddProbe(root, "F");
            SceneObject::Create("first-child", root);
        });
        SceneManager::Register("Second",
                               [this] { AddProbe(SceneObject::Create("second-root"), "S"); });
        SceneManager::AddSceneLoaded(
            [this](const std::string& s) { log.push_back("loaded " + s); });
        SceneManager::AddSceneUnloaded(
            [this](const std::string& s) { log.push_back("unloaded " + s); });
    }
};

TEST_F(SceneTest, LoadingReplacesTheSceneAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    SceneManager::LoadScene("First");
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveScene(), "First");
    auto firstChild = SceneObject::Find("first-child");
    ASSERT_TRUE(firstChild);

    auto keeper = SceneObject::Create("keeper");
    AddProbe(keeper, "K");
    auto keeperChild = SceneObject::Create("keeper-child", keeper);
    keeperChild->DontDestroyOnLoad();  // marks its root
    EXPECT_TRUE(keeper->IsPersistent());
    EXPECT_TRUE(keeperChild->IsPersistent());
    TakeLog();

    SceneManager::LoadScene("Second");
    EXPECT_TRUE(firstChild);  // nothing changes before the end of the frame
    Frames(1);
    EXPECT_EQ(TakeLog(), (Lines{"F.Start", "K.Start", "F.Update", "K.Update", "F.LateUpdate",
                                "K.LateUpdate", "unloaded First", "F.OnDisable", "F.OnDestroy",
                                "S.Awake", "S.OnEnable", "loaded Second"}));
    EXPECT_EQ(SceneManager::ActiveScene(), "Second");
    EXPECT_FALSE(firstChild);
    EXPECT_FALSE(SceneObject::Find("first-root"));
    EXPECT_TRUE(SceneObject::Find("second-root"));
    EXPECT_TRUE(keeper);
    EXPECT_EQ(SceneObject::Find("keeper-child"), keeperChild);
}

TEST_F(SceneTest, FindSeesActiveObjectsOfTheSceneAndThePersistentRoots) {
    auto persistent = SceneObject::Create("manager");
    persistent->DontDestroyOnLoad();
    auto hidden = SceneObject::Create("hidden", persistent);
    hidden->SetActive(false);
    auto deep = SceneObject::Create("deep", SceneObject::Create("scene-root"));
    EXPECT_EQ(SceneObject::Find("manager"), persistent);
    EXPECT_EQ(SceneObject::Find("deep"), deep);
    EXPECT_FALSE(SceneObject::Find("hidden"));
    EXPECT_EQ(persistent->FindChild("hidden"), hidden);  // a child lookup sees inactive ones
    EXPECT_FALSE(SceneObject::Find("missing"));
}

TEST_F(SceneTest, ABackgroundLoadHeldAtNinetyPercentActivatesWhenAllowed) {
    SceneManager::LoadScene("First");
    Frames(1);
    auto op = SceneManager::LoadSceneAsync("Second");
    op->AllowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        progress.push_back(op->Progress());
    }
    EXPECT_EQ(progress, (std::vector<float>{0.3f, 0.6f, 0.9f, 0.9f, 0.9f, 0.9f}));
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::ActiveScene(), "First");
    EXPECT_TRUE(SceneObject::Find("first-root"));

    op->AllowSceneActivation = true;
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(SceneManager::ActiveScene(), "Second");
    EXPECT_FALSE(SceneObject::Find("first-root"));
}

TEST_F(SceneTest, ABackgroundLoadLetThroughActivatesOnceItReachesNinetyPercent) {
    auto op = SceneManager::LoadSceneAsync("Second");
    Frames(3);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(SceneObject::Find("second-root"));
    Frames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(SceneObject::Find("second-root"));
}

TEST_F(SceneTest, AnUnknownSceneIsAClearError) {
    EXPECT_THROW(SceneManager::LoadScene("Nowhere"), std::invalid_argument);
    EXPECT_THROW(SceneManager::LoadSceneAsync("Nowhere"), std::invalid_argument);
}

TEST_F(SceneTest, ARemovedListenerHearsNothing) {
    int heard = 0;
    const int token = SceneManager::AddSceneLoaded([&](const std::string&) { ++heard; });
    SceneManager::LoadScene("First");
    Frames(1);
    SceneManager::RemoveListener(token);
    SceneManager::LoadScene("Second");
    Frames(1);
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace EngineTests
