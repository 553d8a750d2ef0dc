#include "board/single_player_game_over_panel.h"

#include <string>

#include "board/i_level_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/widgets/text.h"
#include "shell/flow/game_manager.h"

namespace Game::SinglePlayer {

void GameOverPanel::SetMViewModel(ViewModel model) {
    ShowResult(model, _winGroup, _lostGroup);
    auto levelManager = ILevelManager::Instance();
    if (!levelManager) Platform::LogWarning("GameOverPanel: no level manager to read the coins of");
    // What moved: the credit of a win or the stake given back on a draw, or the stake taken
    // at the start of a lost match.
    const bool draw = model.IsDraw;
    const std::int32_t coins = !levelManager         ? 0
                               : model.IsWin || draw ? levelManager->CoinsWon()
                                                     : levelManager->GameStartUpData().StakeTaken;
    if (_coinTxt) {
        _coinTxt->text = std::to_string(coins);
        _coinTxt->sceneObject().SetActive(coins > 0);
    }
    if (_coinParts.coinIcon) _coinParts.coinIcon->SetActive(coins > 0);
    if (_coinParts.winCaption)
        _coinParts.winCaption->text = coins > 0 ? COINS_WON_CAPTION : NO_COINS_CAPTION;
    if (_coinParts.lostCaption)
        _coinParts.lostCaption->text = coins <= 0 ? NO_COINS_CAPTION
                                       : draw     ? DRAW_WORDS.CoinsCaption
                                                  : STAKE_LOST_CAPTION;
}

void GameOverPanel::OnClickRestart() {
    auto levelManager = ILevelManager::Instance();
    if (!levelManager) {
        Platform::LogWarning("GameOverPanel: no level manager to restart the match of");
        return;
    }
    if (!TakeLeave()) return;
    // A copy: the load replaces the scene that owns the level manager's record. A restart
    // takes no new stake.
    ::GameStartUpData data = levelManager->GameStartUpData();
    data.StakeTaken = 0;
    GameManager::StartTheGame(data);
}

void GameOverPanel::OnClickMainMenu() {
    auto levelManager = ILevelManager::Instance();
    if (!levelManager) {
        Platform::LogWarning("GameOverPanel: no level manager to leave the match through");
        return;
    }
    if (!TakeLeave()) return;
    levelManager->CancelGame();
}

bool GameOverPanel::TakeLeave() {
    if (_leaving) return false;
    _leaving = true;
    return true;
}

}  // namespace Game::SinglePlayer
