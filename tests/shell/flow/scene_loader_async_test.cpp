#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/slider.h"
#include "shell/flow/scene_loader_async.h"

namespace FlowTests {
namespace {

struct LoaderCase {
    float frameTime;
    float minLoadTime;
};

class SplashLoader : public FlowTest, public ::testing::WithParamInterface<LoaderCase> {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        clock->frameTime = GetParam().frameTime;
        Engine::SceneManager::Register("LoaderSplash", [this] {
            auto canvas = Engine::CreateCanvas("Canvas");
            bar = Engine::CreateUiObject("Bar", canvas, {0, 0, 400, 20})
                      ->AddComponent<Engine::Slider>();
            Engine::SceneObject::Create("Loader")->AddComponent<SceneLoaderAsync>(
                bar, "LoaderNext", GetParam().minLoadTime);
        });
        Engine::SceneManager::Register("LoaderNext", [this] { arrivedAt = Engine::Time::time(); });
        Engine::SceneManager::LoadScene("LoaderSplash");
        Frames(1);
    }
    Engine::Handle<Engine::Slider> bar;
    double arrivedAt = -1;
};

TEST_P(SplashLoader, TheBarFillsAndTheNextSceneComesAfterTheMinimumTime) {
    const double shownAt = Engine::Time::time();
    std::vector<float> values;
    for (int frame = 0; frame < 400 && arrivedAt < 0; ++frame) {
        Frames(1);
        if (bar) values.push_back(bar->Value());
    }
    ASSERT_GE(arrivedAt, 0) << "the next scene never came";
    EXPECT_EQ(Engine::SceneManager::ActiveScene(), "LoaderNext");

    const double shown = arrivedAt - shownAt;
    EXPECT_GE(shown, GetParam().minLoadTime - 1e-4);
    // Not much later either: the engine's own load takes a few frames at most.
    EXPECT_LE(shown, GetParam().minLoadTime + 6 * GetParam().frameTime);

    ASSERT_FALSE(values.empty());
    for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i], values[i - 1]) << i;
    // Capped by the engine's progress, which holds at 0.9 until activation.
    EXPECT_LE(values.back(), 0.9f + 1e-4f);
    if (GetParam().minLoadTime >= 1 && GetParam().frameTime <= 0.05f) {
        EXPECT_LT(values.front(), 0.1f);
        // Half way through the wait the bar shows about half.
        const std::size_t half = std::size_t(GetParam().minLoadTime / 2 / GetParam().frameTime);
        ASSERT_LT(half, values.size());
        EXPECT_NEAR(values[half], 0.5f, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Timings, SplashLoader,
                         ::testing::Values(LoaderCase{0.05f, 1.5f}, LoaderCase{1.0f / 60, 1.5f},
                                           LoaderCase{0.05f, 0.0f}, LoaderCase{0.5f, 1.5f}));

}  // namespace
}  // namespace FlowTests
