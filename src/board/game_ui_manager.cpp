#include "board/game_ui_manager.h"

#include "platform/services/errors.h"
#include "platform/services/log.h"

namespace Game {

Handle<UIManager> UIManager::Instance() {
    UIManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Handle<UIManager>();
}

void UIManager::Awake() {
    _instance = SelfAs<UIManager>();
}

void UIManager::Init() {
    if (_initialized) return;
    Handle<ILevelManager> levelManager = LevelManager();
    if (!levelManager) throw InvalidOperationError("The match screen has no level manager to show");
    Handle<IPlayer> myPlayer = levelManager->MyPlayer();
    if (_gamePlayPanel) {
        Game::GamePlayPanel::InitParams params;
        params.GameHandler = levelManager->GameHandler();
        params.MyPlayerUnitType =
            myPlayer ? myPlayer->Type() : levelManager->GameStartUpData().MyUnitType;
        _gamePlayPanel->Init(params);
    }
    _initialized = true;
}

void UIManager::LevelManagerOnGameOver(bool isWin) {
    Handle<ILevelManager> levelManager = LevelManager();
    const bool online = levelManager && levelManager->GameStartUpData().IsNetworkMode;
    Handle<GameOverPanelBase> panel =
        online ? _multiPlayerGameOverPanel : Handle<GameOverPanelBase>(_singlePlayerGameOverPanel);
    if (!panel) {
        Platform::LogWarning(online ? "Match screen: no online game-over panel to show"
                                    : "Match screen: no game-over panel to show");
        return;
    }
    GameOverPanelBase::ViewModel model;
    model.IsWin = isWin;
    if (const std::optional<MatchEnd> ending =
            levelManager ? levelManager->Ending() : std::nullopt) {
        model.IsDraw = ending->Outcome == MatchOutcome::Draw;
        model.Reason = GameOverReasonText(ending->Reason);
    }
    panel->SetMViewModel(std::move(model));
    if (!panel->Showing()) panel->Show(true, nullptr);
}

void UIManager::OnEnable() {
    Handle<UIManager> self = SelfAs<UIManager>();
    _gameOverToken = ILevelManager::GameOver.Add([self](bool isWin) {
        if (UIManager* manager = self.Get()) manager->LevelManagerOnGameOver(isWin);
    });
}

void UIManager::OnDisable() {
    ILevelManager::GameOver.Remove(_gameOverToken);
    _gameOverToken = 0;
}

}  // namespace Game
