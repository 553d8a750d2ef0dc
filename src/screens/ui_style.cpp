#include "screens/ui_style.h"

#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

namespace Shared::UI::Style {

using namespace Engine;

Handle<SceneObject> AddDimLayer(Handle<SceneObject> panel) {
    Handle<SceneObject> dim = CreateUiObject("Dim", panel, {-48, -80, 816, 1440});
    Handle<Image> image = dim->AddComponent<Image>();
    image->color = Palette::Dim;
    dim->AddComponent<TapBlocker>();
    return dim;
}

void SetButtonLook(Button& button, bool primary) {
    if (Handle<Image> face = button.TargetGraphic())
        face->color = primary ? Palette::Accent : SecondaryFill;
    if (Handle<Text> caption = button.Label())
        caption->color = primary ? Palette::White : Palette::Ink;
}

Handle<Button> AddButton(Handle<SceneObject> parent, const std::string& name, Rect rect,
                         const std::string& caption, bool primary) {
    if (rect.h < BUTTON_HEIGHT) rect.h = BUTTON_HEIGHT;  // a thumb must be able to hit it
    Handle<SceneObject> object = CreateUiObject(name, parent, rect);
    Handle<Image> face = object->AddComponent<Image>();
    face->cornerRadius = rect.h / 2;
    Handle<Button> button = object->AddComponent<Button>();
    Handle<Text> label = AddLabel(object, "Label", {0, 0, rect.w, rect.h}, caption, FontSize::Body,
                                  true, Palette::Ink);
    label->wrap = false;
    SetButtonLook(*button, primary);
    return button;
}

Handle<SceneObject> AddScreenPanel(Handle<SceneObject> parent, const std::string& name) {
    Handle<SceneObject> panel = CreateUiObject(name, parent, {0, 0, 720, 1280});
    panel->SetActive(false);
    return panel;
}

}  // namespace Shared::UI::Style
