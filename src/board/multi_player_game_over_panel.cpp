#include "board/multi_player_game_over_panel.h"

#include <string>

#include "board/i_level_manager.h"
#include "board/result_pictures.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/button_row.h"
#include "screens/ui_style.h"

namespace Game::MultiPlayer {

bool GameOverPanel::OpponentInRoom() const {
    const Platform::RealtimeRoomHandle room = _realtime ? _realtime->CurrentRoom() : nullptr;
    return room && room->PlayerCount() > 1;
}

void GameOverPanel::SetMViewModel(ViewModel model) {
    if (_figures) {
        model.IsWin = _figures->Won;
        model.IsDraw = false;
        model.Reason = _figures->Reason;
    }
    const bool draw = model.IsDraw;
    ShowResult(std::move(model), _winGroup, _lostGroup);
    if (_coinTxt && _figures) {
        _coinTxt->text = std::to_string(_figures->Coins);
    } else if (_coinTxt) {
        auto levelManager = ILevelManager::Instance();
        const auto& group =
            levelManager ? levelManager->GameStartUpData().GameRoomGroupInfo : nullptr;
        // A draw gives back each player's half.
        _coinTxt->text = std::to_string(!group ? 0
                                        : draw ? group->HalfBetAmount()
                                               : group->BetAmount());
    }
    if (draw && _lostGroup)
        if (Engine::Handle<Engine::SceneObject> caption = _lostGroup->FindChild("Caption"))
            if (Engine::Handle<Engine::Text> text = caption->GetComponent<Engine::Text>())
                text->text = DRAW_WORDS.CoinsCaption;
}

void GameOverPanel::SetServerFigures(ServerFigures figures) {
    _figures = std::move(figures);
    SetMViewModel(_mViewModel);
    if (_figures->Balance) SetStatus(BALANCE_PREFIX + std::to_string(*_figures->Balance));
}

std::string GameOverPanel::CoinsText() const {
    return _coinTxt ? _coinTxt->text : std::string();
}

void GameOverPanel::SetStatus(const std::string& text) {
    if (_statusTxt) _statusTxt->text = text;
}

std::string GameOverPanel::Status() const {
    return _statusTxt ? _statusTxt->text : std::string();
}

void GameOverPanel::OnEnable() {
    SetButtonsUsable(!_leaving && OpponentInRoom(), !_leaving);
}

void GameOverPanel::SetButtonsUsable(bool playAgain, bool menu) {
    if (_wantPlayAgainButton) _wantPlayAgainButton->interactable = playAgain;
    if (_menuButton) _menuButton->interactable = menu;
}

void GameOverPanel::OnClickMainMenu() {
    if (_leaving) return;
    auto levelManager = ILevelManager::Instance();
    if (!levelManager) {
        Platform::LogWarning("GameOverPanel: no level manager to leave the match through");
        return;
    }
    _leaving = true;
    levelManager->CancelGame();
}

void GameOverPanel::OnOpponentWantsRematch() {
    if (_leaving || _playAgain.IsRunning()) return;
    SetStatus(STATUS_OPPONENT_WANTS_REMATCH);
}

void GameOverPanel::OnClickWantToPlayAgain() {
    if (_leaving || _playAgain.IsRunning()) return;
    _playAgain = StartRoutine(PlayAgain());
}

Engine::Routine GameOverPanel::PlayAgain() {
    if (_wantToPlayAgain) _wantToPlayAgain();
    SetButtonsUsable(false, false);
    SetStatus(STATUS_WAITING);
    // Both asked: the synchroniser reloads the match scene, which ends this routine.
    co_await Engine::Until([this] { return !OpponentInRoom(); });
    SetStatus(STATUS_GONE);
    co_await Engine::Seconds(GIVE_UP_SECONDS);
    if (_leaving) co_return;
    _leaving = true;
    if (auto levelManager = ILevelManager::Instance()) levelManager->CancelGame();
}

Engine::Handle<GameOverPanel> BuildMultiPlayerGameOverPanel(
    Engine::Handle<Engine::SceneObject> canvas,
    std::shared_ptr<Platform::IRealtimeClient> realtime) {
    using namespace Engine;
    namespace Style = Shared::UI::Style;
    constexpr float kWidth = 600, kHeight = 660;

    Handle<SceneObject> panelObject = Style::AddScreenPanel(canvas, "MultiPlayerGameOverPanel");
    Style::AddDimLayer(panelObject);
    Handle<SceneObject> card = Style::AddCard(
        panelObject, "Card", {(720 - kWidth) / 2, (1280 - kHeight) / 2, kWidth, kHeight});

    // The same pictures as the local panel: the crowned piece of a win, the coin and stake.
    Handle<SceneObject> winGroup = BuildResultGroup(card, "WinGroup", true, kWidth);
    Handle<SceneObject> lostGroup = BuildResultGroup(card, "LostGroup", false, kWidth);
    Handle<Text> coinTxt = BuildCoinRow(card, 300, kWidth).amount;
    Handle<Text> statusTxt = Style::AddLabel(card, "Status", {40, 370, kWidth - 80, 120}, "",
                                             FontSize::Small, false, Style::MutedInk);

    Handle<SceneObject> row = CreateUiObject(
        "Buttons", card,
        {40, kHeight - 40 - Style::BUTTON_HEIGHT, kWidth - 80, Style::BUTTON_HEIGHT});
    row->AddComponent<Shared::UI::ButtonRow>();
    Handle<Button> menu = Style::AddButton(row, "MainMenuButton", {0, 0, 240, Style::BUTTON_HEIGHT},
                                           "Main Menu", false);
    Handle<Button> again = Style::AddButton(row, "PlayAgainButton",
                                            {0, 0, 240, Style::BUTTON_HEIGHT}, "Play Again", true);
    row->GetComponent<Shared::UI::ButtonRow>()->Rebuild();

    Handle<GameOverPanel> panel = panelObject->AddComponent<GameOverPanel>(
        again, menu, statusTxt, winGroup, lostGroup, coinTxt, std::move(realtime));
    panel->SetReasonLabel(Style::AddLabel(card, "Reason", {40, 228, kWidth - 80, 28}, "",
                                          FontSize::Small, true, Palette::Ink));
    panel->anim = panelObject->AddComponent<Animator>();
    again->onClick.AddListener([panel] {
        if (panel) panel->OnClickWantToPlayAgain();
    });
    menu->onClick.AddListener([panel] {
        if (panel) panel->OnClickMainMenu();
    });
    return panel;
}

}  // namespace Game::MultiPlayer
