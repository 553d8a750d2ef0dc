#include "board/match_screen.h"

#include "board/result_pictures.h"

#include <string>

#include "game_data/asset_location.h"
#include "game_data/board_palette.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "screens/button_row.h"
#include "screens/disc_image.h"
#include "screens/ui_style.h"

namespace Game {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

// A plain-colour disc filling `rect`.
Handle<Image> AddDisc(Handle<SceneObject> parent, const std::string& name, Rect rect, Color color) {
    Handle<SceneObject> object = CreateUiObject(name, parent, rect);
    Handle<Image> image = object->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = rect.w / 2;
    return image;
}

Handle<Shared::UI::DiscImage> AddPiece(Handle<SceneObject> parent, const std::string& name,
                                       Rect rect, Color fill, Color rim, bool shadow) {
    Handle<SceneObject> object = CreateUiObject(name, parent, rect);
    Handle<Shared::UI::DiscImage> disc = object->AddComponent<Shared::UI::DiscImage>();
    disc->fill = fill;
    disc->rim = rim;
    disc->shadow = shadow;
    return disc;
}

// One avatar tile: a cream card with the picture in a ring (gold while the player's turn
// runs, plain otherwise), the name, the captured-piece count and, under the running-turn
// marker, the countdown bar and the seconds left.
Handle<AvatarUI> BuildTile(Handle<SceneObject> parent, const std::string& name, Rect rect) {
    Handle<SceneObject> tile = CreateUiObject(name, parent, rect);
    Handle<Image> card = tile->AddComponent<Image>();
    card->color = Palette::Card;
    card->cornerRadius = Image::kCardRadius;
    card->shadow = true;

    const float h = rect.h;
    const Rect ring{6, (h - 56) / 2, 56, 56};
    Handle<Image> idle = AddDisc(tile, "TimerDeactive", ring, Style::CardEdge);
    Handle<Image> running = AddDisc(tile, "TimerActive", ring, Palette::Gold);
    // The countdown lives under the running marker (rectangles are measured from it).
    Handle<SceneObject> barObject =
        CreateUiObject("Progress", running->SceneObjectHandle(),
                       {rect.w - 230 - ring.x, h / 2 - 6 - ring.y, 150, 12});
    Handle<Slider> bar = barObject->AddComponent<Slider>();
    bar->backgroundColor = Style::SecondaryFill;
    bar->fillColor = Palette::Gold;
    bar->SetValue(1);
    Handle<Text> count = Style::AddLabel(running->SceneObjectHandle(), "Count",
                                         {rect.w - 72 - ring.x, -ring.y, 60, h}, "30",
                                         FontSize::Body, true, Palette::Ink);
    count->wrap = false;
    running->sceneObject().SetActive(false);

    Handle<Image> picture =
        AddDisc(tile, "Avatar", {ring.x + 4, ring.y + 4, 48, 48}, Style::SecondaryFill);
    picture->preserveAspect = true;
    picture->cornerRadius = 0;  // the sample avatars are round pictures already

    Handle<Text> nameTxt = Style::AddLabel(tile, "Name", {76, h / 2 - 28, 380, 32}, "",
                                           FontSize::Body, true, Palette::Ink);
    nameTxt->alignment = TextAlign::Left;
    nameTxt->wrap = false;

    // Captured pieces: one of the other side's colour (set with the tile's side) and the count.
    Handle<Shared::UI::DiscImage> killsIcon =
        AddPiece(tile, "KillsIcon", {78, h / 2 + 7, 20, 20}, Model::Palette::PieceLight,
                 Model::Palette::PieceLightRim, false);
    Handle<Text> kills = Style::AddLabel(tile, "Kills", {106, h / 2 + 3, 120, 28}, "0",
                                         FontSize::Small, true, Style::MutedInk);
    kills->alignment = TextAlign::Left;
    kills->wrap = false;

    Handle<AvatarUI> avatar =
        tile->AddComponent<AvatarUI>(nameTxt, picture, bar, count, running, idle, kills);
    avatar->SetKillsIcon(killsIcon);
    // Last, so it lies over the whole tile.
    Handle<Image> dim = CreateUiObject("Dim", tile, {0, 0, rect.w, rect.h})->AddComponent<Image>();
    dim->color = MatchScreenLayout::FADE;
    dim->cornerRadius = Image::kCardRadius;
    avatar->SetDimLayer(dim);
    return avatar;
}

struct GameOverParts {
    Handle<SinglePlayer::GameOverPanel> panel;
    Handle<Button> restart;
    Handle<Button> mainMenu;
};

GameOverParts BuildGameOverPanel(Handle<SceneObject> canvas) {
    constexpr float kWidth = 600, kHeight = 560;
    Handle<SceneObject> panelObject = Style::AddScreenPanel(canvas, "SinglePlayerGameOverPanel");
    Style::AddDimLayer(panelObject);
    Handle<SceneObject> card = Style::AddCard(
        panelObject, "Card", {(720 - kWidth) / 2, (1280 - kHeight) / 2, kWidth, kHeight});

    Handle<SceneObject> winGroup = BuildResultGroup(card, "WinGroup", true, kWidth);
    Handle<SceneObject> lostGroup = BuildResultGroup(card, "LostGroup", false, kWidth);

    // The stake: a coin and the amount, the same for a win and a loss.
    const CoinRow coins = BuildCoinRow(card, 300, kWidth);
    Handle<SceneObject> coin = coins.coin;
    Handle<Text> coinTxt = coins.amount;

    Handle<SceneObject> row = CreateUiObject(
        "Buttons", card,
        {40, kHeight - 40 - Style::BUTTON_HEIGHT, kWidth - 80, Style::BUTTON_HEIGHT});
    row->AddComponent<Shared::UI::ButtonRow>();
    GameOverParts parts;
    parts.mainMenu = Style::AddButton(row, "MainMenuButton", {0, 0, 240, Style::BUTTON_HEIGHT},
                                      "Main Menu", false);
    parts.restart =
        Style::AddButton(row, "RestartButton", {0, 0, 240, Style::BUTTON_HEIGHT}, "Restart", true);
    row->GetComponent<Shared::UI::ButtonRow>()->Rebuild();

    parts.panel =
        panelObject->AddComponent<SinglePlayer::GameOverPanel>(winGroup, lostGroup, coinTxt);
    parts.panel->SetReasonLabel(Style::AddLabel(card, "Reason", {40, 356, kWidth - 40 * 2, 36}, "",
                                                FontSize::Body, true, Style::MutedInk));
    parts.panel->SetCoinParts({winGroup->FindChild("Caption")->GetComponent<Text>(),
                               lostGroup->FindChild("Caption")->GetComponent<Text>(), coin});
    parts.panel->anim = panelObject->AddComponent<Animator>();
    Handle<SinglePlayer::GameOverPanel> panel = parts.panel;
    parts.restart->onClick.AddListener([panel] {
        if (panel) panel->OnClickRestart();
    });
    parts.mainMenu->onClick.AddListener([panel] {
        if (panel) panel->OnClickMainMenu();
    });
    return parts;
}

}  // namespace

MatchScreen BuildMatchScreen() {
    MatchScreen screen;
    screen.canvas = CreateCanvas("MatchScreen");

    Handle<SceneObject> play = CreateUiObject("GamePlayPanel", screen.canvas, {0, 0, 720, 1280});
    // Behind the tiles, so the dimming never hides whose turn it is.
    Handle<SceneObject> fadeObject = CreateUiObject("Fade", play, {0, 0, 720, 1280});
    Handle<Image> fade = fadeObject->AddComponent<Image>();
    fade->color = MatchScreenLayout::FADE;
    fadeObject->SetActive(false);

    Handle<AvatarUI> opponent = BuildTile(play, "OpponentAvatar", MatchScreenLayout::OPPONENT_TILE);
    Handle<AvatarUI> player = BuildTile(play, "PlayerAvatar", MatchScreenLayout::PLAYER_TILE);

    screen.exitButton =
        Style::AddButton(play, "ExitButton", MatchScreenLayout::EXIT_BUTTON, "\u2715", false);
    if (Handle<Image> face = screen.exitButton->TargetGraphic()) {
        face->color = Palette::Card;
        face->shadow = true;
    }
    screen.gamePlayPanel = play->AddComponent<GamePlayPanel>(fade, player, opponent);
    // The flag gives the match up; the half offers a draw.
    screen.movesButton =
        Style::AddButton(play, "MovesButton", MatchScreenLayout::MOVES_BUTTON, "\u2261", false);
    screen.drawButton =
        Style::AddButton(play, "DrawButton", MatchScreenLayout::DRAW_BUTTON, "\u00BD", false);
    screen.resignButton =
        Style::AddButton(play, "ResignButton", MatchScreenLayout::RESIGN_BUTTON, "\u2691", false);
    screen.takebackButton = Style::AddButton(play, "TakebackButton",
                                             MatchScreenLayout::TAKEBACK_BUTTON, "\u21B6", false);
    for (const Handle<Button>& button :
         {screen.takebackButton, screen.movesButton, screen.drawButton, screen.resignButton})
        if (Handle<Image> face = button->TargetGraphic()) {
            face->color = Palette::Card;
            face->shadow = true;
        }
    // Players' hints: a dark pill above the player's tile.
    Handle<SceneObject> hint = CreateUiObject("Hint", play, MatchScreenLayout::HINT);
    Handle<Image> pill = hint->AddComponent<Image>();
    pill->color = Color{0x1A, 0x16, 0x12, 220};
    pill->cornerRadius = MatchScreenLayout::HINT.h / 2;
    Handle<Text> hintText = Style::AddLabel(
        hint, "HintText", {0, 0, MatchScreenLayout::HINT.w, MatchScreenLayout::HINT.h}, "",
        FontSize::Body, true, Palette::Card);
    hintText->wrap = false;
    screen.gamePlayPanel->SetHintLabel(hintText);
    Handle<GamePlayPanel> panel = screen.gamePlayPanel;
    screen.exitButton->onClick.AddListener([panel] {
        if (panel) panel->ExitGame();
    });
    screen.resignButton->onClick.AddListener([panel] {
        if (panel) panel->ResignGame();
    });
    screen.drawButton->onClick.AddListener([panel] {
        if (panel) panel->OfferDraw();
    });
    screen.takebackButton->onClick.AddListener([panel] {
        if (panel) panel->TakeBack();
    });
    screen.gamePlayPanel->SetActionButtons(screen.resignButton, screen.drawButton,
                                           screen.takebackButton);
    screen.moveList = BuildMoveListView(play, MatchScreenLayout::MOVE_LIST);
    screen.gamePlayPanel->SetMoveList(screen.moveList);
    Handle<MoveListView> moveList = screen.moveList;
    screen.movesButton->onClick.AddListener([moveList] {
        if (moveList) moveList->Toggle();
    });

    GameOverParts gameOver = BuildGameOverPanel(screen.canvas);
    screen.gameOverPanel = gameOver.panel;
    screen.restartButton = gameOver.restart;
    screen.mainMenuButton = gameOver.mainMenu;

    screen.uiManager = screen.canvas->AddComponent<UIManager>(
        screen.gameOverPanel, Handle<GameOverPanelBase>(), screen.gamePlayPanel);
    return screen;
}

}  // namespace Game
