#include "economy/side_panel_frame.h"

#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/ui_style.h"

namespace Shared::UI {

using namespace Engine;

SidePanelFrame BuildSidePanelFrame(Handle<SceneObject> parent, const std::string& name,
                                   const std::string& title, Vec2 cardSize) {
    SidePanelFrame frame;
    frame.panel = Style::AddScreenPanel(parent, name);
    Style::AddDimLayer(frame.panel);
    frame.card =
        Style::AddCard(frame.panel, "Card",
                       {(720 - cardSize.x) / 2, (1280 - cardSize.y) / 2, cardSize.x, cardSize.y});
    const float inset = SIDE_PANEL_INSET;
    frame.title = Style::AddLabel(frame.card, "Title", {inset, 28, cardSize.x - 2 * inset, 64},
                                  title, FontSize::Title, true, Palette::Ink);
    // A thin gold rule under the title ties the side panels to the coins' colour.
    Handle<SceneObject> rule =
        CreateUiObject("TitleRule", frame.card, {cardSize.x / 2 - 60, 100, 120, 6});
    Handle<Image> ruleImage = rule->AddComponent<Image>();
    ruleImage->color = Palette::Gold;
    ruleImage->cornerRadius = 3;

    const float buttonY = cardSize.y - inset - Style::BUTTON_HEIGHT;
    frame.closeButton =
        Style::AddButton(frame.card, "CloseButton",
                         {cardSize.x / 2 - 140, buttonY, 280, Style::BUTTON_HEIGHT}, "Close", true);
    frame.animator = frame.panel->AddComponent<Animator>();
    frame.body = {inset, 128, cardSize.x - 2 * inset, buttonY - 24 - 128};
    return frame;
}

}  // namespace Shared::UI
