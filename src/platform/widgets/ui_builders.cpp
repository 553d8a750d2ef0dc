#include "platform/widgets/ui_builders.h"

#include "platform/engine/scene_object.h"
#include "platform/render/palette.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"

namespace Engine {

Handle<Text> AddLabel(Handle<SceneObject> parent, const std::string& name, Rect rect,
                      const std::string& text, int fontSize, bool bold, Color color) {
    Handle<SceneObject> object = CreateUiObject(name, parent, rect);
    Handle<Text> label = object->AddComponent<Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->bold = bold;
    label->color = color;
    return label;
}

Handle<SceneObject> AddCard(Handle<SceneObject> parent, const std::string& name, Rect rect) {
    Handle<SceneObject> card = CreateUiObject(name, parent, rect);
    Handle<Image> image = card->AddComponent<Image>();
    image->color = Palette::Card;
    image->cornerRadius = Image::kCardRadius;
    image->shadow = true;
    card->AddComponent<TapBlocker>();
    return card;
}

}  // namespace Engine
