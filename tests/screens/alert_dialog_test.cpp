#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/text.h"
#include "screens/alert_dialog.h"
#include "screens/shared_panels.h"

namespace DialogTests {
namespace {

using Shared::UI::AlertDialog;

class AlertDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dialog = Shared::UI::BuildAlertDialog(canvas, 3);
        ASSERT_EQ(dialog->Buttons().size(), 3u);
    }

    // A model whose button i logs "<prefix><caption>" when its action runs.
    AlertDialog::ViewModel Model(const std::string& prefix, std::vector<std::string> captions) {
        AlertDialog::ViewModel model{"Title " + prefix, "Message " + prefix, {}};
        for (const std::string& caption : captions)
            model.Buttons.push_back({caption, [this, text = prefix + caption] {
                                         actions.push_back(
                                             text + (dialog->Showing() ? " (dialog up)" : ""));
                                     }});
        return model;
    }
    std::string Caption(std::size_t i) const { return dialog->Buttons()[i]->Label()->text; }
    bool Shown(std::size_t i) const { return dialog->Buttons()[i]->sceneObject().ActiveSelf(); }

    Engine::Handle<AlertDialog> dialog;
    std::vector<std::string> actions;
};

TEST_F(AlertDialogTest, TwoEntriesOnThreeSlotsHideTheThirdAndReuseWithThreeGivesFreshListeners) {
    dialog->SetMViewModel(Model("a:", {"No", "Yes"}));
    EXPECT_TRUE(Shown(0));
    EXPECT_TRUE(Shown(1));
    EXPECT_FALSE(Shown(2));
    EXPECT_EQ(Caption(0), "No");
    EXPECT_EQ(Caption(1), "Yes");

    dialog->SetMViewModel(Model("b:", {"One", "Two", "Three"}));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Shown(i)) << i;
        EXPECT_EQ(dialog->Buttons()[i]->onClick.Count(), 1u) << i;
    }
    EXPECT_EQ(Caption(2), "Three");

    dialog->Show(false, nullptr);
    Frames(1);
    Tap(dialog->Buttons()[0]);
    Seconds(0.4f);
    EXPECT_EQ(actions, (std::vector<std::string>{"b:One"})) << "the first model's action is gone";
}

TEST_F(AlertDialogTest, TitleAndMessageAreWrittenAndTheModelKept) {
    dialog->SetMViewModel(Model("x", {"OK"}));
    auto card = dialog->sceneObject().FindChild("Card", false);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->FindChild("Title")->GetComponent<Engine::Text>()->text, "Title x");
    EXPECT_EQ(card->FindChild("Message")->GetComponent<Engine::Text>()->text, "Message x");
    EXPECT_EQ(dialog->MViewModel().Title, "Title x");
    ASSERT_EQ(dialog->MViewModel().Buttons.size(), 1u);
    EXPECT_EQ(dialog->MViewModel().Buttons[0].Title, "OK");
}

TEST_F(AlertDialogTest, ATapHidesTheDialogWithItsAnimationBeforeTheActionRuns) {
    dialog->SetMViewModel(Model("", {"No", "Yes"}));
    dialog->Show(true, nullptr);
    Seconds(0.4f);
    std::vector<std::string> order;
    dialog->ShowStateChanged.Add([&](Shared::UI::ShowHidable&, bool showing) {
        order.push_back(showing ? "shown" : "hidden");
    });
    Tap(dialog->Buttons()[1]);
    EXPECT_TRUE(actions.empty()) << "the action waits for the hide animation";
    EXPECT_TRUE(dialog->anim->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    Seconds(0.4f);
    EXPECT_EQ(order, (std::vector<std::string>{"hidden"}));
    EXPECT_EQ(actions, (std::vector<std::string>{"Yes"}));
}

TEST_F(AlertDialogTest, ADoubleTapWhileClosingRunsTheActionOnce) {
    dialog->SetMViewModel(Model("", {"No", "Yes"}));
    dialog->Show(false, nullptr);
    Frames(1);
    Tap(dialog->Buttons()[1]);
    Tap(dialog->Buttons()[1]);
    Seconds(0.5f);
    EXPECT_EQ(actions, (std::vector<std::string>{"Yes"}));

    // Shown again, it answers taps again.
    dialog->Show(false, nullptr);
    Frames(1);
    Tap(dialog->Buttons()[0]);
    Seconds(0.5f);
    EXPECT_EQ(actions, (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(AlertDialogTest, AnEntryWithoutActionJustClosesTheDialog) {
    dialog->SetMViewModel({"Note", "Nothing to do", {{"OK", nullptr}}});
    dialog->Show(false, nullptr);
    Frames(1);
    Tap(dialog->Buttons()[0]);
    Seconds(0.4f);
    EXPECT_FALSE(dialog->Showing());
}

TEST_F(AlertDialogTest, TooManyButtonsThrowsAndChangesNothing) {
    dialog->SetMViewModel(Model("", {"No", "Yes"}));
    try {
        dialog->SetMViewModel(Model("z", {"1", "2", "3", "4"}));
        FAIL() << "four entries on three slots did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Too Many Buttons");
    }
    EXPECT_EQ(dialog->MViewModel().Title, "Title ");
    EXPECT_EQ(Caption(0), "No");
    EXPECT_EQ(Caption(1), "Yes");
    EXPECT_FALSE(Shown(2));
    EXPECT_EQ(dialog->Buttons()[0]->onClick.Count(), 1u);

    dialog->Show(false, nullptr);
    Frames(1);
    Tap(dialog->Buttons()[1]);
    Seconds(0.4f);
    EXPECT_EQ(actions, (std::vector<std::string>{"Yes"}));
}

}  // namespace
}  // namespace DialogTests
