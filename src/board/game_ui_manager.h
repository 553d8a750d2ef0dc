#pragma once
// The match screen's owner: ties the screen to the level manager.
#include "board/game_over_panel_base.h"
#include "board/game_play_panel.h"
#include "board/i_level_manager.h"
#include "board/single_player_game_over_panel.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "shell/event.h"
#include "shell/inilizable.h"

namespace Game {

// A scene component of the match scene. The level manager calls Init at the end of its
// set-up; from then on the in-match panel runs the tiles, and when the level manager
// reports the result the matching game-over panel (online or local) is shown.
class UIManager : public Engine::Component, public IInilizable<> {
public:
    UIManager(Handle<SinglePlayer::GameOverPanel> singlePlayerGameOverPanel,
              Handle<GameOverPanelBase> multiPlayerGameOverPanel,
              Handle<Game::GamePlayPanel> gamePlayPanel)
        : _singlePlayerGameOverPanel(std::move(singlePlayerGameOverPanel)),
          _multiPlayerGameOverPanel(std::move(multiPlayerGameOverPanel)),
          _gamePlayPanel(std::move(gamePlayPanel)) {}

    // The match screen of the current scene; empty when there is none.
    static Handle<UIManager> Instance();

    // The registered level manager.
    Handle<ILevelManager> LevelManager() const { return ILevelManager::Instance(); }

    // IInilizable: once, the in-match panel with the level manager's game handler and the
    // colour of its local player. Throws InvalidOperationError without a level manager.
    bool Initialized() const override { return _initialized; }
    void Init() override;

    // Online matches show the online panel (once it exists), the others the local one.
    void LevelManagerOnGameOver(bool isWin);

    Handle<SinglePlayer::GameOverPanel> SinglePlayerGameOverPanel() const {
        return _singlePlayerGameOverPanel;
    }
    Handle<GameOverPanelBase> MultiPlayerGameOverPanel() const { return _multiPlayerGameOverPanel; }
    // Online play fills the online panel's slot when it builds that panel.
    void SetMultiPlayerGameOverPanel(Handle<GameOverPanelBase> panel) {
        _multiPlayerGameOverPanel = std::move(panel);
    }
    Handle<Game::GamePlayPanel> GamePlayPanel() const { return _gamePlayPanel; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Handle<SinglePlayer::GameOverPanel> _singlePlayerGameOverPanel;
    Handle<GameOverPanelBase> _multiPlayerGameOverPanel;
    Handle<Game::GamePlayPanel> _gamePlayPanel;
    bool _initialized = false;
    EventToken _gameOverToken = 0;

    static inline Handle<UIManager> _instance;
};

}  // namespace Game
