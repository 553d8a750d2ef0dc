#include "ui/auth_placeholder_scene.h"

#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/game_scenes.h"
#include "ui/ui_style.h"

namespace Shared::UI {

using namespace Engine;

void BuildAuthPlaceholderScene() {
    CreatePersistentManagers();

    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    Style::AddLabel(canvas, "Title", {60, 160, 600, 110}, "Draughts", 80, true, Palette::Card);

    Handle<SceneObject> card = Style::AddCard(canvas, "Card", {60, 470, 600, 340});
    Style::AddLabel(card, "Heading", {40, 44, 520, 60}, "Login comes next", FontSize::Title, true,
                    Palette::Ink);
    Style::AddLabel(card, "Message", {40, 120, 520, 130},
                    "The login screen is not part of this build yet. This page stands in for it.",
                    FontSize::Body, false, Style::MutedInk);
    Style::AddLabel(card, "Note", {40, 268, 520, 40}, "Placeholder scene", FontSize::Small, false,
                    Palette::Accent);
}

}  // namespace Shared::UI
