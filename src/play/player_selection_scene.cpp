#include "play/player_selection_scene.h"

#include <string>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"
#include "shell/flow/scene.h"
#include "screens/game_scenes.h"
#include "screens/ui_style.h"

namespace Game {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

constexpr float kSlot = 200;     // the opponent slot, square
constexpr float kWindowH = 300;  // the visible part of the column around the slot

Handle<Text> Label(Handle<SceneObject> parent, const std::string& name, Rect rect,
                   const std::string& text, int size, bool bold, Color color) {
    Handle<Text> label = Style::AddLabel(parent, name, rect, text, size, bold, color);
    label->wrap = false;
    return label;
}

}  // namespace

PlayerSelectionSceneParts BuildPlayerSelectionSceneParts(const OnlineServices& online) {
    Shared::UI::CreatePersistentManagers();
    PlayerSelectionSceneParts parts;

    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    Label(canvas, "Title", {40, 150, 640, 80}, "Finding an opponent", FontSize::Title, true,
          Palette::Card);

    // The opponent: a card with the column of avatars behind a window around the slot.
    Handle<SceneObject> opponentCard = Style::AddCard(canvas, "OpponentCard", {160, 270, 400, 400});
    Handle<SceneObject> window =
        CreateUiObject("Window", opponentCard, {(400 - kSlot) / 2 - 20, 30, kSlot + 40, kWindowH});
    window->AddComponent<ScrollView>();  // only to clip the column to the window
    Handle<SceneObject> slot =
        CreateUiObject("OpponentTarget", window, {20, (kWindowH - kSlot) / 2, kSlot, kSlot});
    Handle<Text> opponentName = Label(opponentCard, "OpponentName", {20, 340, 360, 44}, "",
                                      FontSize::Body, true, Palette::Ink);

    Label(canvas, "Versus", {260, 690, 200, 60}, "VS", FontSize::Title, true, Palette::Gold);

    // The player's own card.
    Handle<SceneObject> myCard = Style::AddCard(canvas, "MyCard", {160, 770, 400, 300});
    Handle<SceneObject> myPicture = CreateUiObject("MyAvatar", myCard, {120, 30, 160, 160});
    Handle<Image> myImg = myPicture->AddComponent<Image>();
    myImg->preserveAspect = true;
    Handle<Text> myName =
        Label(myCard, "MyName", {20, 220, 360, 44}, "", FontSize::Body, true, Palette::Ink);

    parts.exitButton = Style::AddButton(canvas, "ExitButton", {16, 30, 88, 88}, "\u2715", false);

    parts.manager = SceneObject::Create("RealtimePlayerSelectionManager")
                        ->AddComponent<RealtimePlayerSelectionManager>(online);
    PlayerSelectionPanel::Layout layout;
    layout.opponentTarget = slot;
    layout.myNameTxt = myName;
    layout.opponentNameTxt = opponentName;
    layout.myImg = myImg;
    layout.exitBtn = parts.exitButton;
    parts.panel = canvas->AddComponent<PlayerSelectionPanel>(layout, online);
    return parts;
}

void RegisterPlayerSelectionScene(OnlineServices online) {
    SceneManager::Register(ToString(Scene::PlayerSelection),
                           [online] { BuildPlayerSelectionSceneParts(online); });
}

}  // namespace Game
