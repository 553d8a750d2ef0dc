#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/services/errors.h"
#include "platform/widgets/animator.h"
#include "screens/show_hidable.h"

namespace DialogTests {
namespace {

using Shared::UI::ShowHidable;

class ShowHidableTest : public DialogTest {
protected:
    // A hidden panel under the canvas, with an animator when asked.
    Engine::Handle<ShowHidable> MakePanel(bool animated) {
        auto object = Engine::CreateUiObject("Panel", canvas, {0, 0, 720, 1280});
        object->SetActive(false);
        auto panel = object->AddComponent<ShowHidable>();
        if (animated) panel->anim = object->AddComponent<Engine::Animator>();
        panel->ShowStateChanged.Add([this](ShowHidable&, bool showing) {
            changes.push_back(showing ? "shown" : "hidden");
        });
        return panel;
    }
    std::vector<std::string> changes;
};

TEST_F(ShowHidableTest, ShowingAtOnceCallsBackBeforeReturning) {
    for (bool animate : {false, true}) {  // with `animate`, but no animator to play
        auto panel = MakePanel(false);
        bool called = false;
        panel->Show(animate, [&] { called = panel->Showing(); });
        EXPECT_TRUE(called) << animate;
        EXPECT_TRUE(panel->sceneObject().ActiveSelf());
    }
    EXPECT_EQ(changes, (std::vector<std::string>{"shown", "shown"}));
}

TEST_F(ShowHidableTest, ShowOnAShowingPanelThrowsAndChangesNothing) {
    auto panel = MakePanel(true);
    panel->Show(false, nullptr);
    bool called = false;
    EXPECT_THROW(panel->Show(true, [&] { called = true; }), InvalidOperationError);
    Seconds(0.5f);
    EXPECT_FALSE(called);
    EXPECT_TRUE(panel->Showing());
    EXPECT_EQ(changes, (std::vector<std::string>{"shown"}));
    EXPECT_FALSE(panel->anim->IsPlaying());
}

TEST_F(ShowHidableTest, AnimatedShowCallsBackOnceTheShowStateHasRunItsLength) {
    auto panel = MakePanel(true);
    panel->anim->SetStateLength("Show", 0.4f);
    const double start = Engine::Time::time();
    double calledAt = -1;
    panel->Show(true, [&] { calledAt = Engine::Time::time(); });
    EXPECT_TRUE(panel->Showing()) << "showing from the start of the animation";
    EXPECT_TRUE(panel->anim->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    // The delayed call waits under the panel's parent.
    auto waiting = canvas->FindChild("LateCall", false);
    EXPECT_TRUE(waiting);

    Seconds(0.35f);
    EXPECT_LT(calledAt, 0);
    Seconds(0.2f);
    EXPECT_GT(calledAt - start, 0.4 - 1e-6);
    EXPECT_LE(calledAt - start, 0.4 + 2 * clock->frameTime);
    EXPECT_FALSE(waiting) << "the delayed call's object goes once it has called back";
}

TEST_F(ShowHidableTest, AnimatedHideKeepsThePanelUpUntilTheEndThenHidesAndCallsBack) {
    auto panel = MakePanel(true);
    panel->Show(false, nullptr);
    changes.clear();
    std::vector<std::string> order;
    panel->ShowStateChanged.Add([&](ShowHidable&, bool) { order.push_back("state changed"); });
    panel->Hide(true,
                [&] { order.push_back(panel->Showing() ? "completed while up" : "completed"); });
    EXPECT_TRUE(panel->anim->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    Seconds(0.2f);
    EXPECT_TRUE(panel->Showing());
    Seconds(0.15f);
    EXPECT_FALSE(panel->Showing());
    EXPECT_EQ(order, (std::vector<std::string>{"state changed", "completed"}));
}

TEST_F(ShowHidableTest, HideOnAHiddenPanelCallsBackAndFiresNothing) {
    for (bool animated : {false, true}) {
        auto panel = MakePanel(animated);
        int calls = 0;
        panel->Hide(animated, [&] { ++calls; });
        Seconds(0.4f);
        EXPECT_EQ(calls, 1) << animated;
        EXPECT_FALSE(panel->Showing());
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(ShowHidableTest, APanelShownAgainBeforeAPendingAnimatedHideEndsStaysShown) {
    auto panel = MakePanel(true);
    int hideCompletions = 0;
    panel->Hide(true, [&] { ++hideCompletions; });  // already hidden: the hide still waits
    Seconds(0.1f);
    panel->Show(false, nullptr);
    Seconds(0.4f);
    EXPECT_TRUE(panel->Showing());
    EXPECT_EQ(hideCompletions, 1) << "the caller still hears that its hide is over";
    EXPECT_EQ(changes, (std::vector<std::string>{"shown"}));
}

TEST_F(ShowHidableTest, ASceneChangeBeforeTheEndDropsTheDelayedCompletion) {
    auto panel = MakePanel(true);
    bool called = false;
    panel->Show(true, [&] { called = true; });
    Engine::SceneManager::LoadScene("DialogTestOther");
    Frames(1);
    Seconds(0.5f);
    EXPECT_FALSE(called);
}

TEST_F(ShowHidableTest, ExitHidesWithTheAnimation) {
    auto panel = MakePanel(true);
    panel->Show(false, nullptr);
    panel->Exit();
    EXPECT_TRUE(panel->Showing());
    Seconds(0.35f);
    EXPECT_FALSE(panel->Showing());
}

}  // namespace
}  // namespace DialogTests
