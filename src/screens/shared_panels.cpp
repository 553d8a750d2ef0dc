#include "screens/shared_panels.h"

#include <string>
#include <vector>

#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/alert_dialog.h"
#include "screens/busy_spinner.h"
#include "screens/button_row.h"
#include "screens/error_panel.h"
#include "screens/progress_panel.h"
#include "screens/ui_style.h"

namespace Shared::UI {

using namespace Engine;

namespace {

constexpr float kCardWidth = 600;
constexpr float kCardHeight = 460;
constexpr float kInset = 40;

// The card of a dialog, centred on the screen.
Handle<SceneObject> AddDialogCard(Handle<SceneObject> panel) {
    return Style::AddCard(
        panel, "Card", {(720 - kCardWidth) / 2, (1280 - kCardHeight) / 2, kCardWidth, kCardHeight});
}

Handle<Text> AddTitle(Handle<SceneObject> card, Color color) {
    Handle<Text> title = Style::AddLabel(card, "Title", {kInset, 40, kCardWidth - 2 * kInset, 60},
                                         "", FontSize::Title, true, color);
    return title;
}

Handle<Text> AddMessage(Handle<SceneObject> card) {
    return Style::AddLabel(card, "Message", {kInset, 116, kCardWidth - 2 * kInset, 196}, "",
                           FontSize::Body, false, Style::MutedInk);
}

Handle<SceneObject> AddButtonRow(Handle<SceneObject> card) {
    Handle<SceneObject> row = CreateUiObject("Buttons", card,
                                             {kInset, kCardHeight - 36 - Style::BUTTON_HEIGHT,
                                              kCardWidth - 2 * kInset, Style::BUTTON_HEIGHT});
    row->AddComponent<ButtonRow>();
    return row;
}

}  // namespace

Handle<AlertDialog> BuildAlertDialog(Handle<SceneObject> canvas, int buttonSlots) {
    Handle<SceneObject> panel = Style::AddScreenPanel(canvas, "AlertDialog");
    Style::AddDimLayer(panel);
    Handle<SceneObject> card = AddDialogCard(panel);
    Handle<Text> title = AddTitle(card, Palette::Ink);
    Handle<Text> message = AddMessage(card);
    Handle<SceneObject> row = AddButtonRow(card);
    std::vector<Handle<Button>> buttons;
    for (int i = 0; i < buttonSlots; ++i)
        buttons.push_back(Style::AddButton(row, "Button " + std::to_string(i + 1),
                                           {0, 0, 160, Style::BUTTON_HEIGHT}, "", false));
    row->GetComponent<ButtonRow>()->Rebuild();
    Handle<AlertDialog> dialog = panel->AddComponent<AlertDialog>(title, message, buttons);
    dialog->anim = panel->AddComponent<Animator>();
    return dialog;
}

Handle<ErrorPanel> BuildErrorPanel(Handle<SceneObject> canvas) {
    Handle<SceneObject> panel = Style::AddScreenPanel(canvas, "ErrorPanel");
    Style::AddDimLayer(panel);
    Handle<SceneObject> card = AddDialogCard(panel);
    Handle<Text> title = AddTitle(card, Palette::Accent);
    Handle<Text> message = AddMessage(card);
    Handle<SceneObject> row = AddButtonRow(card);
    Handle<Button> close =
        Style::AddButton(row, "Close", {0, 0, 160, Style::BUTTON_HEIGHT}, "OK", true);
    row->GetComponent<ButtonRow>()->Rebuild();
    Handle<ErrorPanel> errorPanel = panel->AddComponent<ErrorPanel>(title, message);
    errorPanel->anim = panel->AddComponent<Animator>();
    close->onClick.AddListener([errorPanel] {
        if (errorPanel) errorPanel->Exit();
    });
    return errorPanel;
}

Handle<ProgressPanel> BuildProgressPanel(Handle<SceneObject> canvas) {
    Handle<SceneObject> panel = Style::AddScreenPanel(canvas, "ProgressPanel");
    Handle<SceneObject> background = Style::AddDimLayer(panel);
    Handle<SceneObject> spinner = CreateUiObject("Spinner", panel, {320, 600, 80, 80});
    spinner->AddComponent<BusySpinner>();
    Handle<ProgressPanel> progress =
        panel->AddComponent<ProgressPanel>(background->GetComponent<Image>(), 0.5f);
    progress->anim = panel->AddComponent<Animator>();
    return progress;
}

}  // namespace Shared::UI
