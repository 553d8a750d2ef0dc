#include "economy/room_selection/room_selection_scene.h"

#include "content/resource_manager.h"
#include "economy/coins_item_panel.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/list_layout.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"
#include "screens/game_scenes.h"
#include "screens/ui_style.h"

namespace RoomSelection {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

constexpr float kTileWidth = 600, kTileHeight = 150;

Handle<Text> Label(Handle<SceneObject> parent, const std::string& name, Rect rect, int size,
                   bool bold, Color color, TextAlign align) {
    Handle<Text> label = Style::AddLabel(parent, name, rect, "", size, bold, color);
    label->alignment = align;
    label->wrap = false;
    return label;
}

}  // namespace

Handle<GameRoomGroupTileUI> MakeGameRoomGroupTile(Handle<SceneObject> parent) {
    Handle<Button> button =
        Style::AddButton(parent, "RoomTile", {0, 0, kTileWidth, kTileHeight}, "", false);
    if (Handle<Image> face = button->TargetGraphic()) {
        face->color = Palette::Card;
        face->cornerRadius = Image::kCardRadius;
        face->shadow = true;
    }
    Handle<SceneObject> object = button->SceneObjectHandle();
    Handle<Text> name = Label(object, "RoomName", {32, 24, 360, 52}, FontSize::Title, true,
                              Palette::Ink, TextAlign::Left);
    Handle<Text> count = Label(object, "PlayerCount", {32, 88, 360, 36}, FontSize::Small, false,
                               Style::MutedInk, TextAlign::Left);
    Handle<SceneObject> coin = CreateUiObject("Coin", object, {370, 51, 48, 48});
    Handle<Image> coinImage = coin->AddComponent<Image>();
    coinImage->color = Palette::Gold;
    coinImage->cornerRadius = 24;
    Handle<Text> bet = Label(object, "BetAmount", {426, 44, 160, 60}, FontSize::Title, true,
                             Palette::Ink, TextAlign::Left);
    Handle<GameRoomGroupTileUI> tile = object->AddComponent<GameRoomGroupTileUI>(name, count, bet);
    button->onClick.AddListener([tile] {
        if (tile) tile->OnClick();
    });
    return tile;
}

RoomSelectionSceneParts BuildRoomSelectionSceneParts(
    const std::shared_ptr<Platform::IRealtimeClient>& realtime) {
    Shared::UI::CreatePersistentManagers();
    ResourceManager::Create();  // the room groups, also when the run starts here
    RoomSelectionSceneParts parts;
    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    Handle<Text> title = Style::AddLabel(canvas, "Title", {120, 40, 480, 88}, "Choose a Room",
                                         FontSize::Title, true, Palette::Card);
    title->wrap = false;
    parts.backButton = Style::AddButton(canvas, "BackButton", {16, 40, 88, 88}, "\u2190", false);
    parts.backButton->onClick.AddListener([] { GameManager::LoadScene(Scene::MainMenu); });

    Handle<SceneObject> content = CreateUiObject("Content", canvas, {60, 180, kTileWidth, 1000});
    Handle<ListLayout> list = content->AddComponent<ListLayout>();
    list->spacing = 28;

    Handle<SceneObject> panelObject =
        CreateUiObject("RoomSelectionPanel", canvas, {0, 0, 720, 1280});
    parts.panel = panelObject->AddComponent<RoomSelectionPanel>(content, MakeGameRoomGroupTile,
                                                                true, realtime);
    list->Rebuild();
    // The dialog's "Yes" opens the coin store over this screen.
    CoinsItemsPanel::Create(canvas);
    parts.manager = SceneObject::Create("UIManager")->AddComponent<UIManager>();
    return parts;
}

void RegisterRoomSelectionScene(std::shared_ptr<Platform::IRealtimeClient> realtime) {
    SceneManager::Register(ToString(Scene::RoomSelectionScene),
                           [realtime] { BuildRoomSelectionSceneParts(realtime); });
}

}  // namespace RoomSelection
