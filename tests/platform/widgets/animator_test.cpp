// The panel animator on the virtual clock: state lengths, and the Show and Hide motion.
#include "platform/widgets/animator.h"
#include "platform/services/log.h"
#include "platform/widgets/opacity_group.h"
#include "platform/widgets/rect_transform.h"
#include "render_fixture.h"

namespace UiTests {
namespace {

using namespace Engine;
using RenderTests::RuntimeTest;

class AnimatorTest : public RuntimeTest {  // 0.05 s frames: Show and Hide take 5
protected:
    AnimatorTest() {
        panel = CreateUiObject("panel", CreateCanvas("canvas"), {0, 0, 400, 300});
        animator = panel->AddComponent<Animator>();
        group = panel->GetComponent<OpacityGroup>();
    }
    float Scale() const { return panel->transform().localScale.x; }

    Handle<SceneObject> panel;
    Handle<Animator> animator;
    Handle<OpacityGroup> group;
};

TEST_F(AnimatorTest, ShowAndHideLastAQuarterSecondAndCanBeRetimed) {
    ASSERT_TRUE(group);                                             // added for the fade
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0);  // nothing played yet
    animator->Play(Animator::StringToHash("Show"));
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_FLOAT_EQ(info.length, 0.25f);
    EXPECT_TRUE(info.IsName("Show"));
    EXPECT_FALSE(info.IsName("Hide"));
    animator->Play("Hide");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.25f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).length, 0);  // only layer 0 exists

    animator->SetStateLength("Hide", 0.5f);
    animator->SetStateLength("Pulse", 1.5f);
    animator->Play("Pulse");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 1.5f);
    animator->Play("Hide");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.5f);
}

TEST_F(AnimatorTest, AnUnknownStateIsReportedAndChangesNothing) {
    animator->Play("Show");
    Platform::SetLogToStderr(false);
    Platform::LogCapture capture;
    animator->Play("Spin");
    animator->Play(12345);
    Platform::SetLogToStderr(true);
    EXPECT_TRUE(capture.Contains("Animator has no state \"Spin\""));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
}

TEST_F(AnimatorTest, StateHashesAreStableAndDistinct) {
    EXPECT_EQ(Animator::StringToHash("Show"), Animator::StringToHash(std::string("Sh") + "ow"));
    EXPECT_NE(Animator::StringToHash("Show"), Animator::StringToHash("Hide"));
    EXPECT_NE(Animator::StringToHash("Show"), Animator::StringToHash("show"));
}

TEST_F(AnimatorTest, ShowScalesUpFromNineTenthsAndFadesInOnTheClock) {
    Frames(1);
    animator->Play("Show");
    // The first pose is there at once, so the panel never flashes at full size.
    EXPECT_FLOAT_EQ(Scale(), 0.9f);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // The state's time follows the clock; the pose is that of the last frame's Update,
    // so it trails by one frame and grows from the second frame on.
    float lastScale = Scale(), lastAlpha = group->alpha;
    for (int frame = 1; frame <= 4; ++frame) {
        Frames(1);
        AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
        EXPECT_NEAR(info.normalizedTime, frame * 0.2f, 1e-4) << frame;
        if (frame > 1) {
            EXPECT_GT(Scale(), lastScale) << frame;
            EXPECT_GT(group->alpha, lastAlpha) << frame;
        }
        EXPECT_LT(group->alpha, 1);
        EXPECT_TRUE(animator->IsPlaying());
        lastScale = Scale();
        lastAlpha = group->alpha;
    }
    Frames(1);
    EXPECT_FALSE(animator->IsPlaying());  // the clock has reached the end
    EXPECT_LT(group->alpha, 1);           // and the next frame's Update shows it
    Frames(1);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_FLOAT_EQ(group->alpha, 1);
}

TEST_F(AnimatorTest, HideIsTheReverseAndAClosedPanelComesBackWhole) {
    Frames(1);
    animator->Play("Hide");
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    Frames(2);
    EXPECT_LT(group->alpha, 1);
    EXPECT_GT(group->alpha, 0);
    EXPECT_LT(Scale(), 1);
    Frames(4);
    EXPECT_FLOAT_EQ(Scale(), 0.9f);
    EXPECT_FLOAT_EQ(group->alpha, 0);
    // Closing the panel after Hide, then opening it without animation: it is whole.
    panel->SetActive(false);
    panel->SetActive(true);
    EXPECT_FLOAT_EQ(Scale(), 1);
    EXPECT_FLOAT_EQ(group->alpha, 1);
}

TEST_F(AnimatorTest, TheMotionKeepsThePanelsOwnScaleAndAlpha) {
    auto other = CreateUiObject("other", {}, {0, 0, 100, 100});
    other->transform().localScale = {2, 2};
    auto ownGroup = other->AddComponent<OpacityGroup>();
    ownGroup->alpha = 0.8f;
    auto anim = other->AddComponent<Animator>();
    Frames(1);
    anim->Play("Show");
    EXPECT_FLOAT_EQ(other->transform().localScale.x, 1.8f);
    Frames(6);
    EXPECT_FLOAT_EQ(other->transform().localScale.x, 2);
    EXPECT_FLOAT_EQ(ownGroup->alpha, 0.8f);
    EXPECT_EQ(other->GetComponents<OpacityGroup>().size(), 1u);  // no second group added
}

}  // namespace
}  // namespace UiTests
