/*
 * Builds the main menu scene in code and registers it under its scene name. The builders run in
 * drawing order on one canvas: header, rules card, mode buttons, icon row, side panels and the
 * loading screen on top. They hand back handles and put buttons into a shared map by name.
 * Handlers come last, because MainMenuPanel can only be created once the grid and the loading
 * screen it takes exist. Small components then copy the current rule into the text lines frame by
 * frame, so no builder has to push changes to them.
 */
#include "screens/menu/server_back_offer.h"
#include "screens/menu/online_status_line.h"
#include "screens/menu/main_menu_scene.h"

#include "account/auth_manager.h"
#include "account/panels/leaderboard_panel.h"
#include "account/panels/statistics_panel.h"
#include "account/panels/top_bar_panel.h"
#include "ads/ads_manager.h"
#include "sound/audio_manager.h"
#include "content/resource_manager.h"
#include "economy/stake_refund_notice.h"
#include "economy/coins_item_panel.h"
#include "economy/daily_reward_panel.h"
#include "economy/room_selection/room_selection_scene.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "play/player_selection_scene.h"
#include "shell/flow/game_manager.h"
#include "screens/busy_spinner.h"
#include "screens/disc_image.h"
#include "screens/game_scenes.h"
#include "computer_level_choice.h"
#include "screens/menu/flag_painter.h"
#include "screens/menu/menu_back_key.h"
#include "menu_drawables.h"
#include "menu_panels_layout.h"
#include "screens/shared_ui_manager.h"
#include "screens/ui_style.h"

namespace MainMenu {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

constexpr Color kTileFace{0xFF, 0xFB, 0xF2, 255};
// Alpha 190 of 255, about three quarters opaque, so the line under the title is softer than the
// title itself.
constexpr Color kSoftCream{0xFB, 0xF4, 0xE6, 190};

// What the menu stands on, when the run did not create it yet (a start straight into the
// menu, a test): the shared managers, content, sound, adverts and the login owner.
void EnsurePersistentManagers() {
    Shared::UI::CreatePersistentManagers();
    ResourceManager::Create();
    AudioManager::Create();
    // The Instance() checks keep a return to the menu from adding a second manager while the first
    // is alive. Each of the two gets a scene object of its own and is not tied to the menu's
    // canvas.
    if (!AdsManager::Instance()) SceneObject::Create("AdsManager")->AddComponent<AdsManager>();
    if (!Auth::AuthManager::Instance())
        SceneObject::Create("AuthManager")->AddComponent<Auth::AuthManager>();
}

// Text in a fixed box on a single line: with wrap off, a long string does not move down into the
// widget below, so the caller has to choose a size that fits.
Handle<Text> Label(Handle<SceneObject> parent, const std::string& name, Rect rect,
                   const std::string& text, int size, bool bold, Color color,
                   TextAlign align = TextAlign::Center) {
    Handle<Text> label = Style::AddLabel(parent, name, rect, text, size, bold, color);
    label->alignment = align;
    label->wrap = false;
    return label;
}

// Adds the handler and the click sound, then stores the button under `name`. Listeners add up, so
// registering the same button twice would run both handlers on one click.
Handle<Button> Register(ButtonMap& buttons, const std::string& name, Handle<Button> button,
                        std::function<void()> onClick) {
    // An empty handle stops here without a listener. This happens for "Shop" when the top bar has
    // no "Coins" child and so no such button was made.
    if (!button) return button;
    button->onClick.AddListener(std::move(onClick));
    AddClickSound(button);
    buttons[name] = button;
    return button;
}

// A panel handler bound through a checked handle.
std::function<void()> Call(Handle<MainMenuPanel> panel, void (MainMenuPanel::*handler)()) {
    // The handle is copied into the closure and tested at the click, not at wiring, so a click
    // after the panel is gone does nothing. It is dereferenced first because ->* does not go
    // through a class's own operator->.
    return [panel, handler] {
        if (panel) ((*panel).*handler)();
    };
}

// -- Top bar ---------------------------------------------------------------------------------

// The account screens' top bar as the menu manager sees it.
class TopBarAdapter : public Component, public ITopBar {
public:
    // Keeps no player of its own and passes both calls to the bar. Once the bar is gone, Player()
    // gives null and SetPlayer() drops its value.
    explicit TopBarAdapter(Handle<TopBar> bar) : _bar(std::move(bar)) {}
    Model::PlayerPtr Player() const override { return _bar ? _bar->Player() : nullptr; }
    void SetPlayer(Model::PlayerPtr player) override {
        if (_bar) _bar->SetPlayer(std::move(player));
    }

private:
    Handle<TopBar> _bar;
};

// The account screens' bar along the top; its coin pill doubles as the coin store's button.
Handle<TopBarAdapter> BuildTopBar(Handle<SceneObject> canvas, ButtonMap& buttons) {
    Handle<TopBar> bar = TopBar::Create(canvas);
    // The pill is found by its object name. Without a match the bar is still returned, only with
    // no plus sign and no "Shop" entry.
    if (Handle<SceneObject> pill = bar->sceneObject().FindChild("Coins")) {
        Handle<SceneObject> plus = CreateUiObject("Plus", pill, {0, 0, 44, 44});
        Handle<RectTransform> pillRect = pill->GetComponent<RectTransform>();
        // The place depends on the pill's size, which is read only here: 10 units in from the
        // right edge and centred in height. A pill of 200 x 56 gives x = 200 - 54 = 146 and y =
        // (56 - 44) / 2 = 6.
        plus->GetComponent<RectTransform>()->SetRectInParent(
            {pillRect->size.x - 54, (pillRect->size.y - 44) / 2, 44, 44});
        Handle<Image> plusFace = plus->AddComponent<Image>();
        plusFace->color = Palette::Accent;
        // Half of the 44 unit side, which turns the square into a disc.
        plusFace->cornerRadius = 22;
        Handle<MenuIcon> plusIcon =
            CreateUiObject("PlusIcon", plus, {8, 8, 28, 28})->AddComponent<MenuIcon>();
        plusIcon->kind = MenuIconKind::Plus;
        plusIcon->color = Palette::White;
        // The whole pill takes the tap; the plus is only a picture on it. The handler follows in
        // WireButtons.
        buttons["Shop"] = pill->AddComponent<Button>();
    }
    return bar->sceneObject().AddComponent<TopBarAdapter>(bar);
}

// A round button with the menu icon.
Handle<Button> MenuButton(Handle<SceneObject> canvas) {
    Handle<SceneObject> object = CreateUiObject("Menu", canvas, {616, 148, 88, 88});
    Handle<Image> face = object->AddComponent<Image>();
    face->color = Color{0, 0, 0, 70};
    face->cornerRadius = 24;
    Handle<MenuIcon> icon =
        CreateUiObject("MenuIcon", object, {20, 20, 48, 48})->AddComponent<MenuIcon>();
    // No kind is set, so the icon keeps the one MenuIcon starts with.
    icon->color = Palette::Card;
    return object->AddComponent<Button>();
}

// -- Rule tiles --------------------------------------------------------------------------------

constexpr float kTileW = 148, kTileH = 196;

// The tile factory given to MainMenuPanel, whose Awake calls it once per rule and sets the rule
// afterwards. That is why the name and size start empty, and the position is 0, 0 because the grid
// on `content` places the tile.
Handle<RuleTileUI> MakeRuleTile(Handle<SceneObject> content) {
    Handle<SceneObject> tile = CreateUiObject("RuleTile", content, {0, 0, kTileW, kTileH});
    Handle<Image> face = tile->AddComponent<Image>();
    face->color = kTileFace;
    face->cornerRadius = 20;
    face->shadow = true;
    Handle<Image> flag = CreateUiObject("Flag", tile, {14, 18, 120, 80})->AddComponent<Image>();
    Handle<Text> name = Label(tile, "Name", {4, 110, kTileW - 8, 36}, "", 22, true, Palette::Ink);
    Handle<Text> size =
        Label(tile, "Size", {4, 146, kTileW - 8, 30}, "", FontSize::Small, false, Style::MutedInk);

    // The highlight: the full-colour flag over the muted one, a gold frame and a tick.
    Handle<SceneObject> selected = CreateUiObject("SelectedEffect", tile, {14, 18, 120, 80});
    // The frame and the tick below are children of this object, so switching it on or off takes
    // them along.
    selected->AddComponent<Image>();
    // The negative offset cancels the parent's own 14, 18, so the frame covers the tile exactly.
    // In the same way the tick at 100, -28 lands at 114, -10 of the tile and stands out 6 units to
    // the right and 10 above.
    Handle<SceneObject> frame = CreateUiObject("Frame", selected, {-14, -18, kTileW, kTileH});
    Handle<RoundedFrame> outline = frame->AddComponent<RoundedFrame>();
    outline->thickness = 6;
    Handle<SceneObject> tick = CreateUiObject("Tick", selected, {100, -28, 40, 40});
    Handle<Shared::UI::DiscImage> tickDisc = tick->AddComponent<Shared::UI::DiscImage>();
    tickDisc->fill = Palette::Gold;
    tickDisc->rim = Color::Hex(0xB9851F);
    Label(tick, "Mark", {0, 0, 40, 40}, "\xE2\x9C\x93", FontSize::Small, true, Palette::Ink);

    Handle<Button> button = tile->AddComponent<Button>();
    AddClickSound(button);
    Handle<RuleTileUI> ui = tile->AddComponent<RuleTileUI>(selected, flag, name, button);
    // The board size line follows the rule once it is set (the next frame at the latest).
    struct SizeLine : Component {
        Handle<RuleTileUI> ui;
        Handle<Text> text, name;
        // Reads the rule afresh on each pass, so it needs no event when the rule is set. A board
        // size of 10 gives "10 x 10". The name's length is compared with 10: "International" has
        // 13 characters and gets size 19, a name of 7 keeps 22.
        void LateUpdate() override {
            // The component exists before the tile has a rule; until then the texts stay as they
            // were built.
            if (!ui || !ui->Rule()) return;
            const int size = ui->Rule()->BoardSize();
            if (text) text->text = std::to_string(size) + " x " + std::to_string(size);
            // Long names get a smaller type so they stay inside the tile.
            if (name) name->fontSize = ui->Rule()->Name().size() > 10 ? 19 : 22;
        }
    };
    Handle<SizeLine> line = tile->AddComponent<SizeLine>();
    line->name = name;
    line->ui = ui;
    line->text = size;
    return ui;
}

// A big mode button: caption and one line under it.
Handle<Button> ModeButton(Handle<SceneObject> parent, const std::string& name, float y,
                          const std::string& caption, const std::string& subtitle, bool primary) {
    Handle<Button> button = Style::AddButton(parent, name, {40, y, 640, 104}, caption, primary);
    Handle<SceneObject> object = button->SceneObjectHandle();
    object->GetComponent<Image>()->cornerRadius = 30;
    object->GetComponent<Image>()->shadow = true;
    Handle<Text> label = button->Label();
    label->fontSize = 32;
    // Moves the caption into the upper part, 12 to 60, to leave 60 to 90 of the 104 unit height
    // for the subtitle.
    label->sceneObject().GetComponent<RectTransform>()->SetRectInParent({0, 12, 640, 48});
    Label(object, "Subtitle", {0, 60, 640, 30}, subtitle, FontSize::Small, false,
          primary ? Color{255, 255, 255, 220} : Style::MutedInk);
    return button;
}

// A round icon button of the bottom row with its caption.
Handle<Button> IconButton(Handle<SceneObject> parent, const std::string& name, float x,
                          MenuIconKind kind, const std::string& caption, bool gold) {
    // The button comes back without a handler or click sound; both are added when WireButtons
    // registers it.
    Handle<SceneObject> object = CreateUiObject(name, parent, {x, 0, 104, 116});
    Handle<Image> face = object->AddComponent<Image>();
    face->color = gold ? Palette::Gold : Palette::Card;
    face->cornerRadius = 24;
    face->shadow = true;
    if (Handle<MenuIcon> icon =
            CreateUiObject("Icon", object, {24, 10, 56, 56})->AddComponent<MenuIcon>()) {
        icon->kind = kind;
        icon->color = Palette::Ink;
    }
    Label(object, "Caption", {0, 72, 104, 34}, caption, 19, true, Palette::Ink);
    return object->AddComponent<Button>();
}

// Covers the whole 720 x 1280 canvas, with the card centred: 170 + 380 + 170 = 720 and 520 + 240 +
// 520 = 1280.
Handle<SceneObject> BuildLoadingScreen(Handle<SceneObject> canvas) {
    Handle<SceneObject> screen = CreateUiObject("LoadingScreen", canvas, {0, 0, 720, 1280});
    Style::AddDimLayer(screen);
    Handle<SceneObject> card = Style::AddCard(screen, "Card", {170, 520, 380, 240});
    CreateUiObject("Spinner", card, {150, 36, 80, 80})
        ->AddComponent<Shared::UI::BusySpinner>()
        ->color = Palette::Accent;
    Label(card, "Text", {20, 140, 340, 60}, "Starting the game...", FontSize::Body, true,
          Palette::Ink);
    // Starts hidden. The start-game routine of MainMenuPanel shows it and takes it away again.
    screen->SetActive(false);
    return screen;
}

// The top bar with the player and the coins (the coin store's button), the title with the
// menu button beside it.
Handle<TopBarAdapter> BuildHeader(Handle<SceneObject> canvas, ButtonMap& buttons) {
    Handle<TopBarAdapter> topBar = BuildTopBar(canvas, buttons);
    Label(canvas, "Title", {40, 146, 640, 80}, "Draughts", 68, true, Palette::Card);
    Label(canvas, "Subtitle", {40, 224, 640, 36}, "Pick your rules, then a game", FontSize::Small,
          false, kSoftCream);
    // Stored without a handler for now, since the panel that handles the click does not exist yet.
    buttons["Menu"] = MenuButton(canvas);
    return topBar;
}

struct RulesCard {
    Handle<SceneObject> card;
    Handle<Text> selectedName;    // "Playing: ..." in the card's corner
    Handle<SceneObject> content;  // the grid the panel fills with rule tiles
};

// The card for the rule tiles, four to a row.
RulesCard BuildRulesCard(Handle<SceneObject> canvas) {
    RulesCard rules;
    rules.card = Style::AddCard(canvas, "RulesCard", {24, 272, 672, 500});
    Label(rules.card, "Heading", {28, 18, 300, 44}, "Rules", FontSize::Body, true, Palette::Ink,
          TextAlign::Left);
    rules.selectedName = Label(rules.card, "Selected", {300, 18, 344, 44}, "", FontSize::Small,
                               false, Style::MutedInk, TextAlign::Right);
    // The box is sized to the tiles: 4 x 148 + 3 x 12 = 628 across and 2 x 196 + 12 = 404 down,
    // which is two rows or eight tiles. A ninth would fall below it, so a change of tile size,
    // spacing or number of variants has to be worked out here and in the card's height too.
    rules.content = CreateUiObject("Content", rules.card, {22, 74, 628, 404});
    Handle<GridLayout> grid = rules.content->AddComponent<GridLayout>();
    grid->columns = 4;
    grid->cell = {kTileW, kTileH};
    grid->spacing = {12, 12};
    return rules;
}

struct ModeButtons {
    Handle<Button> online, vsComputer, vsPlayer;
    Handle<Button> rooms;  // the stake chooser on the online button
};

// The three modes, with the level chip on "Vs Computer".
ModeButtons BuildModeButtons(Handle<SceneObject> canvas, ButtonMap& buttons,
                             const Game::OnlineServices& online) {
    ModeButtons modes;
    // The buttons are 104 high and start 118 apart, which leaves gaps of 14; the last one ends at
    // 236 + 104 = 340, the column's height.
    Handle<SceneObject> column = CreateUiObject("Modes", canvas, {0, 790, 720, 340});
    modes.online =
        ModeButton(column, "Online", 0, "Play Online", OnlineStatusLine::CONNECTED_LINE, true);
    // Looks up the line by the "Subtitle" name that ModeButton gives it. If the two names differ,
    // no OnlineStatusLine is attached and the button keeps its connected text whatever the
    // connection does.
    if (Handle<SceneObject> line = modes.online->SceneObjectHandle()->FindChild("Subtitle"))
        modes.online->SceneObjectHandle()->AddComponent<OnlineStatusLine>(
            line->GetComponent<Text>(), online);
    modes.vsComputer = ModeButton(column, "VsComputer", 118, "Vs Computer",
                                  "Sharpen your game against the AI", false);
    modes.vsPlayer =
        ModeButton(column, "VsPlayer", 236, "Vs Friend", "Two players on one device", false);
    // The empty handler does nothing by design of the call: Register is used here for the click
    // sound and the map entry.
    Register(buttons, "ComputerLevel",
             AddComputerLevelChoice(modes.vsComputer->SceneObjectHandle()), [] {});
    // The stake chooser sits on the online button's right end, as the level chip does on
    // "Vs Computer"; the button itself keeps the first group.
    modes.rooms = Style::AddButton(modes.online->SceneObjectHandle(), "Rooms", {520, 8, 112, 88},
                                   "Rooms", false);
    if (Handle<Text> label = modes.rooms->Label()) label->fontSize = 24;
    return modes;
}

// The side panels' row.
void BuildIconRow(Handle<SceneObject> canvas, ButtonMap& buttons) {
    // Wide enough for six buttons at a step of 116: 5 x 116 + 104 = 684.
    Handle<SceneObject> row = CreateUiObject("IconRow", canvas, {18, 1148, 684, 116});
    struct Icon {
        const char* name;
        MenuIconKind kind;
        const char* caption;
    };
    // The first string is both the object's name and its key in the button map, and WireButtons
    // looks the button up by the same key. Rename it in both places, or the click loses its
    // handler.
    const Icon icons[] = {{"Stats", MenuIconKind::Stats, "Stats"},
                          {"Leaderboard", MenuIconKind::Leaderboard, "Leaders"},
                          {"DailyGift", MenuIconKind::Gift, "Gift"},
                          {"FreeCoins", MenuIconKind::Video, "+300"},
                          {"Help", MenuIconKind::Help, "Rules"},
                          {"Settings", MenuIconKind::Settings, "Settings"}};
    // The count is written out and must match the array; a seventh icon would start at 696, beyond
    // the row's 684. The gold test wraps the name in std::string because comparing two char
    // pointers would compare addresses, not letters.
    for (int i = 0; i < 6; ++i)
        buttons[icons[i].name] =
            IconButton(row, icons[i].name, i * 116.0f, icons[i].kind, icons[i].caption,
                       std::string(icons[i].name) == "FreeCoins");
}

struct SidePanels {
    // Its coinsItemPanel also stays unset when a shared coin store already exists.
    UIManager::Panels panels;  // without the top bar and the main panel, made later
    // The same panel as in `panels`, kept under its own type because WireButtons sets its
    // listener.
    Handle<RoomSelectionPanel> roomPanel;
};

// The side panels, over everything built before them.
SidePanels BuildSidePanels(Handle<SceneObject> canvas, ButtonMap& buttons) {
    SidePanels side;
    UIManager::Panels& panels = side.panels;
    panels.menuPanel = BuildMenuPanel(canvas, buttons);
    panels.settingsPanel = BuildSettingsPanel(canvas, buttons);
    panels.helpPanel = BuildHelpPanel(canvas, buttons);
    panels.offlinePanel = BuildOfflinePanel(canvas, buttons);
    panels.boardSelectionPanel = BuildBoardSelectionPanel(canvas, buttons);
    side.roomPanel = BuildRoomSelectionPanel(canvas, buttons);
    panels.roomSelectionPanel = side.roomPanel;
    // The account and economy screens.
    Handle<StatsPanel> stats = StatsPanel::Create(canvas);
    Handle<LeadersBoardPanel> leaders = LeadersBoardPanel::Create(canvas);
    panels.statsPanel = stats;
    panels.leadersBoardPanel = leaders;
    // The ratings shown are those of the variant chosen on the menu.
    auto selectedVariant = [] {
        // Asked at the time of the call, not while building, so a later choice on the menu is
        // picked up. With no rule selected it falls back to the international variant.
        const ::Rule* rule = GameManager::SelectedRule();
        return rule ? LeadersBoardPanel::Variant{rule->Id(), rule->Name()}
                    : LeadersBoardPanel::Variant{"international", "International"};
    };
    stats->SetVariantSource(selectedVariant);
    leaders->SetVariantSource(selectedVariant);
    panels.dailyRewardPanel = DailyRewardPanel::Create(canvas);
    // Hands over the function itself rather than its answer at build time.
    panels.dailyRewardAvailable = &DailyRewardPanel::RewardAvailable;
    // The coin store: the shared one when the run made it, else one for this menu.
    if (!Shared::UIManager::CoinsItemPanel())
        panels.coinsItemPanel = CoinsItemsPanel::Create(canvas);
    return side;
}

// Every button to its handler on the main panel.
void WireButtons(ButtonMap& buttons, const ModeButtons& modes, Handle<RoomSelectionPanel> roomPanel,
                 Handle<MainMenuPanel> panel) {
    // The mode buttons arrive in `modes` and enter the map here. Those further down were stored by
    // their builders and are looked up, given a handler and stored again under the same name.
    Register(buttons, "Online", modes.online, Call(panel, &MainMenuPanel::OnClickOnlineButton));
    Register(buttons, "Rooms", modes.rooms, Call(panel, &MainMenuPanel::OnClickRoomsButton));
    // Not made with Call, because this handler takes the chosen group as an argument. The handle
    // is still checked when the choice is made; `roomPanel` itself must be set.
    roomPanel->EnterToTheRoomListener = [panel](const auto& group) {
        if (panel) panel->EnterTheRoom(group);
    };
    Register(buttons, "VsComputer", modes.vsComputer,
             Call(panel, &MainMenuPanel::OnClickVsComputerButton));
    Register(buttons, "VsPlayer", modes.vsPlayer,
             Call(panel, &MainMenuPanel::OnClickVsPlayerButton));
    Register(buttons, "Shop", buttons["Shop"], Call(panel, &MainMenuPanel::OnClickShopButton));
    Register(buttons, "Menu", buttons["Menu"], Call(panel, &MainMenuPanel::OnClickMenu));
    Register(buttons, "Stats", buttons["Stats"], Call(panel, &MainMenuPanel::OnClickStats));
    Register(buttons, "Leaderboard", buttons["Leaderboard"],
             Call(panel, &MainMenuPanel::OnClickLeadersboard));
    Register(buttons, "DailyGift", buttons["DailyGift"],
             Call(panel, &MainMenuPanel::OnClickDailyGift));
    Register(buttons, "FreeCoins", buttons["FreeCoins"],
             Call(panel, &MainMenuPanel::OnClickRewardedAdsw));
    Register(buttons, "Help", buttons["Help"], Call(panel, &MainMenuPanel::OnClickHelpButton));
    Register(buttons, "Settings", buttons["Settings"],
             Call(panel, &MainMenuPanel::OnClickSettingsButton));
}

// The selected variant's name in the rules card's corner, kept current.
void ShowSelectedRuleName(const RulesCard& rules, Handle<MainMenuPanel> panel) {
    struct SelectedLine : Component {
        Handle<MainMenuPanel> panel;
        Handle<Text> text;
        // Asks the panel for the highlighted tile on each pass, so a tap and the selection
        // restored when the panel is enabled both show up here without an event. With no tile
        // selected the line is empty.
        void LateUpdate() override {
            if (!panel || !text) return;
            auto tile = panel->SelectedRuleTile();
            text->text = tile && tile->Rule() ? "Playing: " + tile->Rule()->Name() : "";
        }
    };
    Handle<SelectedLine> line = rules.card->AddComponent<SelectedLine>();
    line->panel = panel;
    line->text = rules.selectedName;
}

}  // namespace

MainMenuSceneParts BuildMainMenuSceneParts(const Game::OnlineServices& online) {
    // Comes first because the builders below rely on these managers; BuildSidePanels, for one,
    // asks the shared UI manager whether a coin store exists.
    EnsurePersistentManagers();
    MainMenuSceneParts parts;
    // A reference into `parts`, so what the builders add is returned to the caller with it.
    ButtonMap& buttons = parts.buttons;

    // Built in drawing order: what comes later lies above.
    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    Handle<TopBarAdapter> topBar = BuildHeader(canvas, buttons);
    const RulesCard rules = BuildRulesCard(canvas);
    const ModeButtons modes = BuildModeButtons(canvas, buttons, online);
    BuildIconRow(canvas, buttons);
    SidePanels side = BuildSidePanels(canvas, buttons);
    Handle<SceneObject> loading = BuildLoadingScreen(canvas);  // above them all

    // Takes the tile factory, the grid and the loading screen, so those must be built before it.
    // Its Awake then fills the grid with tiles.
    Handle<MainMenuPanel> panel =
        canvas->AddComponent<MainMenuPanel>(MakeRuleTile, rules.content, loading, online);
    parts.panel = panel;
    canvas->AddComponent<BackKey>(canvas);
    canvas->AddComponent<ServerBackOffer>(loading);
    // Has to wait for the panel, as the handlers capture its handle.
    WireButtons(buttons, modes, side.roomPanel, panel);
    ShowSelectedRuleName(rules, panel);

    // Fills the two fields BuildSidePanels left open. This must come before the move into
    // UIManager below, after which side.panels is not to be used.
    side.panels.topBar = topBar;
    side.panels.mainMenuPanel = panel;
    // Lives on an object of its own beside the canvas. The panel's handlers reach it through
    // UIManager::Instance() and do nothing while there is none.
    parts.manager =
        SceneObject::Create("UIManager")->AddComponent<UIManager>(std::move(side.panels));
    return parts;
}

void BuildMainMenuScene(const Game::OnlineServices& online) {
    BuildMainMenuSceneParts(online);
    // Belongs to the scene route only: a caller that takes the parts directly does not get this
    // step.
    TellOfRefundedStakes();
}

void RegisterMainMenuScenes(const Game::OnlineServices& online) {
    // The services are captured by value, since the builder runs when the scene is loaded, after
    // this call and its reference have ended.
    SceneManager::Register(ToString(Scene::MainMenu), [online] { BuildMainMenuScene(online); });
    // Registered along with the menu because its online start opens the player selection scene, so
    // that scene must be known by then.
    Game::RegisterPlayerSelectionScene(online);
    RoomSelection::RegisterRoomSelectionScene(online.realtime);
}

}  // namespace MainMenu
