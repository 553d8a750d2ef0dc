#include "menu_panels_layout.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "ads/on_remove_ads.h"
#include "sound/click_sound.h"
#include "economy/coin_shop.h"
#include "economy/room_selection/room_selection_scene.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/audio_device.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/image.h"
#include "platform/widgets/list_layout.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "shell/flow/game_manager.h"
#include "screens/menu/flag_painter.h"
#include "screens/menu/help_pages.h"
#include "screens/menu/main_menu_panel.h"
#include "screens/menu/main_menu_ui_manager.h"
#include "menu_drawables.h"
#include "screens/ui_style.h"

namespace MainMenu {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

Handle<Text> LeftLabel(Handle<SceneObject> parent, const std::string& name, Rect rect,
                       const std::string& text, int size, bool bold, Color color) {
    Handle<Text> label = Style::AddLabel(parent, name, rect, text, size, bold, color);
    label->alignment = TextAlign::Left;
    label->verticalAlignment = VerticalAlign::Top;
    return label;
}

// A hidden full-screen panel with the dim layer and a card; returns the card.
Handle<SceneObject> AddPanelCard(Handle<SceneObject> panel, Rect card) {
    Style::AddDimLayer(panel);
    return Style::AddCard(panel, "Card", card);
}

Handle<Button> AddButton(Handle<SceneObject> parent, ButtonMap& buttons, const std::string& name,
                         Rect rect, const std::string& caption, bool primary,
                         std::function<void()> onClick) {
    Handle<Button> button = Style::AddButton(parent, name, rect, caption, primary);
    button->onClick.AddListener(std::move(onClick));
    AddClickSound(button);
    buttons[name] = button;
    return button;
}

template <class Panel>
void AddAnimator(const Handle<Panel>& panel) {
    panel->anim = panel->sceneObject().template AddComponent<Animator>();
}

std::shared_ptr<Platform::AudioClip>& ClickClip() {
    static std::shared_ptr<Platform::AudioClip> clip;
    return clip;
}

}  // namespace

void AddClickSound(const Handle<Button>& button) {
    if (!button) return;
    auto& clip = ClickClip();
    if (!clip) clip = Platform::Audio().LoadClip(ClickSound::CLICK_CLIP);
    button->sceneObject().AddComponent<ClickSound>()->sound = clip;
}

// -- Settings ---------------------------------------------------------------------------------

Handle<SettingsPanel> BuildSettingsPanel(Handle<SceneObject> canvas, ButtonMap& buttons) {
    Handle<SceneObject> object = Style::AddScreenPanel(canvas, "SettingsPanel");
    Handle<SceneObject> card = AddPanelCard(object, {60, 190, 600, 900});
    Style::AddLabel(card, "Title", {40, 34, 520, 56}, "Settings", FontSize::Title, true,
                    Palette::Ink);
    LeftLabel(card, "AccountHeading", {40, 118, 520, 30}, "ACCOUNT", FontSize::Small, true,
              Style::MutedInk);
    Handle<Text> account =
        LeftLabel(card, "Account", {40, 152, 520, 70}, "", FontSize::Body, false, Palette::Ink);
    Handle<SettingsPanel> panel = object->AddComponent<SettingsPanel>(account);
    AddAnimator(panel);

    LeftLabel(card, "AdsHeading", {40, 240, 520, 30}, "ADVERTS", FontSize::Small, true,
              Style::MutedInk);
    // The note lies under the button, which covers it until adverts are off (the control
    // then hides its own button).
    LeftLabel(card, "AdsNote", {40, 276, 520, 88}, "Adverts are off. Thank you!", FontSize::Body,
              false, Style::MutedInk)
        ->verticalAlignment = VerticalAlign::Middle;
    Handle<Button> removeAds =
        Style::AddButton(card, "RemoveAds", {40, 276, 520, 88}, "Remove adverts", false);
    AddClickSound(removeAds);
    buttons["RemoveAds"] = removeAds;
    Handle<OnRemoveAds> control = removeAds->sceneObject().AddComponent<OnRemoveAds>();
    removeAds->onClick.AddListener([control] {
        // Asked first, with the price, like any purchase.
        const auto& store = CoinShop::Store();
        CoinShop::ConfirmPurchase("Remove adverts?", "No adverts between screens or in matches",
                                  store ? store->RemoveAdsPrice() : std::string("free"),
                                  "Remove adverts", [control] {
                                      if (control) control->OnRemoveAdsClicked();
                                  });
    });

    Handle<SettingsPanel> weak = panel;
    LeftLabel(card, "GameHeading", {40, 384, 520, 30}, "GAME", FontSize::Small, true,
              Style::MutedInk);
    Handle<Button> sound = AddButton(card, buttons, "SoundSwitch", {40, 420, 520, 88}, "Sound: on",
                                     false, [weak] {
                                         if (weak) weak->OnClickSound();
                                     });
    Handle<Button> turnBoard =
        AddButton(card, buttons, "TurnBoardSwitch", {40, 524, 520, 88},
                  "Turn the board for each player: off", false, [weak] {
                      if (weak) weak->OnClickTurnBoard();
                  });
    panel->SetSwitchLabels(sound->Label(), turnBoard->Label());
    AddButton(card, buttons, "LogOut", {40, 660, 520, 88}, "Log out", true, [weak] {
        if (weak) weak->OnClickLogOut();
    });
    AddButton(card, buttons, "SettingsClose", {40, 780, 520, 88}, "Close", false, [weak] {
        if (weak) weak->Close();
    });
    return panel;
}

// -- Help ----------------------------------------------------------------------------------------

namespace {

constexpr const char* kTabCaptions[] = {"US", "INT", "CA", "BR", "PT", "IT", "EN", "CZ"};

Handle<SceneObject> BuildHelpPage(Handle<SceneObject> card, std::string_view variantId, int index) {
    const ::Rule* rule = nullptr;
    for (const ::Rule& candidate : GameManager::Rules())
        if (candidate.Id() == variantId) rule = &candidate;
    const HelpPage page = MakeHelpPage(variantId, rule);

    Handle<SceneObject> root =
        CreateUiObject("Page " + std::to_string(index), card, {32, 214, 608, 820});
    root->SetActive(false);
    CreateUiObject("Flag", root, {0, 2, 66, 44})->AddComponent<Image>()->sprite =
        FlagPainter::Flag(variantId, true, 66, 44);
    LeftLabel(root, "Title", {84, 0, 524, 50}, page.title, 36, true, Palette::Ink)
        ->verticalAlignment = VerticalAlign::Middle;

    // Rows as tall as their wrapped values, so long priority lists never overlap.
    constexpr float kValueWidth = 420, kRowGap = 14;
    std::vector<float> rowHeights;
    float boxHeight = 2 * kRowGap;
    for (const auto& fact : page.facts) {
        const float h =
            std::max(34.0f, Fonts::Measure(fact.second, FontSize::Small, false, kValueWidth).y) +
            kRowGap;
        rowHeights.push_back(h);
        boxHeight += h;
    }
    Handle<SceneObject> facts = CreateUiObject("Facts", root, {0, 68, 608, boxHeight});
    Handle<Image> factsFill = facts->AddComponent<Image>();
    factsFill->color = Style::SecondaryFill;
    factsFill->cornerRadius = 18;
    float y = kRowGap + 4;
    for (size_t i = 0; i < page.facts.size(); ++i) {
        LeftLabel(facts, "Label " + std::to_string(i), {20, y, 150, rowHeights[i]},
                  page.facts[i].first, FontSize::Small, true, Style::MutedInk);
        LeftLabel(facts, "Value " + std::to_string(i), {170, y, kValueWidth, rowHeights[i]},
                  page.facts[i].second, FontSize::Small, false, Palette::Ink);
        y += rowHeights[i];
    }
    const float textTop = 68 + boxHeight + 22;
    const float textHeight = Fonts::Measure(page.description, 25, false, 608).y;
    LeftLabel(root, "Description", {0, textTop, 608, textHeight + 8}, page.description, 25, false,
              Palette::Ink);
    const float commonTop = textTop + textHeight + 26;
    const float commonHeight =
        Fonts::Measure(HELP_COMMON_RULES, FontSize::Small, false, 568).y + 32;
    Handle<SceneObject> common = CreateUiObject("Common", root, {0, commonTop, 608, commonHeight});
    Handle<Image> commonFill = common->AddComponent<Image>();
    commonFill->color = Color::Hex(0xF3E9D6);
    commonFill->cornerRadius = 18;
    LeftLabel(common, "CommonText", {20, 16, 568, commonHeight - 32}, HELP_COMMON_RULES,
              FontSize::Small, false, Style::MutedInk);
    return root;
}

}  // namespace

Handle<HelpPanel> BuildHelpPanel(Handle<SceneObject> canvas, ButtonMap& buttons) {
    Handle<SceneObject> object = Style::AddScreenPanel(canvas, "HelpPanel");
    Handle<SceneObject> card = AddPanelCard(object, {24, 56, 672, 1168});
    Style::AddLabel(card, "Title", {32, 26, 608, 60}, "How to play", FontSize::Title, true,
                    Palette::Ink);

    std::vector<Handle<SceneObject>> pages, highlights;
    std::vector<Handle<Button>> tabs;
    const float tabW = 74, tabGap = 8, tabX = (672 - (8 * tabW + 7 * tabGap)) / 2;
    for (int i = 0; i < HelpPanel::PAGE_COUNT; ++i) {
        const std::string_view id = FlagPainter::kVariants[i];
        Handle<SceneObject> tab = CreateUiObject("Help " + std::to_string(i), card,
                                                 {tabX + i * (tabW + tabGap), 100, tabW, 96});
        Handle<Image> face = tab->AddComponent<Image>();
        face->color = Style::SecondaryFill;
        face->cornerRadius = 16;
        CreateUiObject("Flag", tab, {10, 12, 54, 36})->AddComponent<Image>()->sprite =
            FlagPainter::Flag(id, true, 54, 36);
        Style::AddLabel(tab, "Caption", {0, 54, tabW, 34}, kTabCaptions[i], 18, true,
                        Style::MutedInk);
        Handle<SceneObject> highlight = CreateUiObject("Highlight", tab, {0, 0, tabW, 96});
        highlight->AddComponent<RoundedFrame>()->radius = 16;
        highlight->SetActive(false);
        highlights.push_back(highlight);
        Handle<Button> button = tab->AddComponent<Button>();
        AddClickSound(button);
        buttons["Help " + std::to_string(i)] = button;
        tabs.push_back(button);
        pages.push_back(BuildHelpPage(card, id, i));
    }

    Handle<HelpPanel> panel = object->AddComponent<HelpPanel>(pages, highlights);
    AddAnimator(panel);
    // The tabs call the page handlers by name, in the page order.
    using Handler = void (HelpPanel::*)();
    const Handler handlers[] = {
        &HelpPanel::OnSelectionAmerican,   &HelpPanel::OnSelectionInternational,
        &HelpPanel::OnSelectionCanadian,   &HelpPanel::OnSelectionBrazillian,
        &HelpPanel::OnSelectionPortuguese, &HelpPanel::OnSelectionItallian,
        &HelpPanel::OnSelectionEnglish,    &HelpPanel::OnSelectionCzech};
    for (int i = 0; i < HelpPanel::PAGE_COUNT; ++i) {
        Handler handler = handlers[i];
        tabs[size_t(i)]->onClick.AddListener([panel, handler] {
            if (panel) ((*panel).*handler)();
        });
    }
    AddButton(card, buttons, "HelpClose", {156, 1052, 360, 88}, "Got it", true, [panel] {
        if (panel) panel->Close();
    });
    return panel;
}

// -- Offline notice ---------------------------------------------------------------------------

Handle<OfflinePanel> BuildOfflinePanel(Handle<SceneObject> canvas, ButtonMap& buttons) {
    Handle<SceneObject> object = Style::AddScreenPanel(canvas, "OfflinePanel");
    Handle<SceneObject> card = AddPanelCard(object, {60, 430, 600, 420});
    Handle<Text> title = Style::AddLabel(card, "Title", {40, 36, 520, 60},
                                         OfflinePanel::OFFLINE_TITLE, FontSize::Title, true,
                                         Palette::Accent);
    Handle<Text> message =
        Style::AddLabel(card, "Message", {40, 110, 520, 170}, OfflinePanel::OFFLINE_MESSAGE,
                        FontSize::Body, false, Style::MutedInk);
    Handle<OfflinePanel> panel = object->AddComponent<OfflinePanel>();
    panel->SetTexts(title, message);
    AddAnimator(panel);
    AddButton(card, buttons, "OfflineOk", {160, 300, 280, 88}, "OK", true, [panel] {
        if (panel) panel->Exit();
    });
    return panel;
}

// -- Rooms ------------------------------------------------------------------------------------

Handle<RoomSelectionPanel> BuildRoomSelectionPanel(Handle<SceneObject> canvas,
                                                   ButtonMap& buttons) {
    // Built active, so the panel makes its tiles at once; hidden at the end.
    Handle<SceneObject> object = CreateUiObject("RoomSelectionPanel", canvas, {0, 0, 720, 1280});
    Handle<SceneObject> card = AddPanelCard(object, {30, 90, 660, 1100});
    Style::AddLabel(card, "Title", {40, 30, 580, 60}, "Choose your stake", FontSize::Title, true,
                    Palette::Ink);
    Handle<SceneObject> content = CreateUiObject("Content", card, {30, 120, 600, 860});
    Handle<ListLayout> list = content->AddComponent<ListLayout>();
    list->spacing = 28;
    Handle<RoomSelectionPanel> panel = object->AddComponent<RoomSelectionPanel>(
        content, RoomSelection::MakeGameRoomGroupTile, false);
    list->Rebuild();
    AddAnimator(panel);
    for (const auto& tile : panel->RoomTileUIList())
        if (tile && tile->MViewModel().GameRoomGroupInfo)
            if (Handle<Button> button = tile->sceneObject().GetComponent<Button>())
                buttons["Room " + tile->MViewModel().GameRoomGroupInfo->Id()] = button;
    AddButton(card, buttons, "RoomsLive", {30, 996, 290, 80}, "Players online", false,
              [] { GameManager::LoadScene(Scene::RoomSelectionScene); });
    AddButton(card, buttons, "RoomsClose", {340, 996, 290, 80}, "Close", true, [panel] {
        if (panel) panel->Hide(true, nullptr);
    });
    object->SetActive(false);
    return panel;
}

// -- Board sizes --------------------------------------------------------------------------------

namespace {

std::string VariantsOnSize(int size) {
    std::string names;
    for (const ::Rule& rule : GameManager::Rules())
        if (rule.BoardSize() == size) names += (names.empty() ? "" : ", ") + rule.Name();
    const std::string board = std::to_string(size) + " x " + std::to_string(size);
    return names.empty() ? "No variant plays on " + board + "."
                         : "Played on " + board + ": " + names + ".";
}

}  // namespace

Handle<BoardSelectionPanel> BuildBoardSelectionPanel(Handle<SceneObject> canvas,
                                                     ButtonMap& buttons) {
    Handle<SceneObject> object = Style::AddScreenPanel(canvas, "BoardSelectionPanel");
    Handle<SceneObject> card = AddPanelCard(object, {40, 330, 640, 620});
    Style::AddLabel(card, "Title", {40, 34, 560, 56}, "Board sizes", FontSize::Title, true,
                    Palette::Ink);
    std::vector<Handle<BoardTileUI>> tiles;
    const int sizes[] = {8, 10, 12};
    for (int i = 0; i < 3; ++i) {
        Handle<SceneObject> tile = CreateUiObject("Board " + std::to_string(sizes[i]), card,
                                                  {40 + i * 193.0f, 110, 174, 230});
        Handle<Image> face = tile->AddComponent<Image>();
        face->color = Style::SecondaryFill;
        face->cornerRadius = 20;
        CreateUiObject("Board", tile, {17, 16, 140, 140})->AddComponent<MiniBoard>()->size =
            sizes[i];
        const std::string label = std::to_string(sizes[i]) + " x " + std::to_string(sizes[i]);
        Style::AddLabel(tile, "Size", {0, 168, 174, 48}, label, FontSize::Body, true, Palette::Ink);
        Handle<SceneObject> highlight = CreateUiObject("Selected", tile, {0, 0, 174, 230});
        highlight->AddComponent<RoundedFrame>();
        highlight->SetActive(i == 0);
        Handle<Button> button = tile->AddComponent<Button>();
        AddClickSound(button);
        buttons["Board " + std::to_string(sizes[i])] = button;
        tiles.push_back(tile->AddComponent<BoardTileUI>(highlight, sizes[i], button));
    }
    Handle<Text> info = Style::AddLabel(card, "Info", {40, 360, 560, 110}, VariantsOnSize(8),
                                        FontSize::Body, false, Style::MutedInk);
    Handle<BoardSelectionPanel> panel = object->AddComponent<BoardSelectionPanel>(tiles);
    AddAnimator(panel);
    panel->SelectionChanged.Add([info](BoardTileUI& tile) {
        if (info) info->text = VariantsOnSize(tile.BoardSize());
    });
    AddButton(card, buttons, "BoardOk", {180, 496, 280, 88}, "OK", true, [panel] {
        if (panel) panel->OnClickOk();
    });
    return panel;
}

// -- Menu sheet
// ------------------------------------------------------------------------------------

Handle<MenuPanel> BuildMenuPanel(Handle<SceneObject> canvas, ButtonMap& buttons) {
    Handle<SceneObject> object = Style::AddScreenPanel(canvas, "MenuPanel");
    Handle<SceneObject> card = AddPanelCard(object, {300, 100, 396, 1000});
    Style::AddLabel(card, "Title", {30, 24, 336, 56}, "Menu", FontSize::Title, true, Palette::Ink);
    Handle<MenuPanel> panel = object->AddComponent<MenuPanel>();
    AddAnimator(panel);

    using Handler = void (MainMenuPanel::*)();
    struct Entry {
        const char* name;
        const char* caption;
        Handler handler;
    };
    const Entry entries[] = {
        {"MenuStats", "Statistics", &MainMenuPanel::OnClickStats},
        {"MenuLeaderboard", "Leaderboard", &MainMenuPanel::OnClickLeadersboard},
        {"MenuDailyGift", "Daily gift", &MainMenuPanel::OnClickDailyGift},
        {"MenuShop", "Coin store", &MainMenuPanel::OnClickShopButton},
        {"MenuBoards", "Board sizes", nullptr},
        {"MenuGames", "Games", &MainMenuPanel::OnClickGames},
        {"MenuHelp", "How to play", &MainMenuPanel::OnClickHelpButton},
        {"MenuSettings", "Settings", &MainMenuPanel::OnClickSettingsButton},
    };
    float y = 100;
    for (const Entry& entry : entries) {
        Handler handler = entry.handler;
        // The sheet closes first, so the chosen panel is not left under it.
        AddButton(card, buttons, entry.name, {30, y, 336, 88}, entry.caption, false,
                  [panel, handler] {
                      if (panel) panel->OnClickClose();
                      auto manager = UIManager::Instance();
                      if (!manager) return;
                      if (!handler) {
                          auto boards = manager->BoardSelectionPanel();
                          if (boards && !boards->Showing()) boards->Show(true, nullptr);
                          return;
                      }
                      if (auto main = manager->MainMenuPanel()) ((*main).*handler)();
                  });
        y += 96;
    }
    AddButton(card, buttons, "MenuClose", {30, y + 24, 336, 88}, "Close", true, [panel] {
        if (panel) panel->OnClickClose();
    });
    return panel;
}

}  // namespace MainMenu
