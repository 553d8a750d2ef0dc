#include "board/single_player_game_over_panel.h"

#include <string>

#include "board/i_level_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/ui/text.h"
#include "shell/flow/game_manager.h"

namespace Game::SinglePlayer {

void GameOverPanel::SetMViewModel(ViewModel model) {
    if (_winGroup) _winGroup->SetActive(model.IsWin);
    if (_lostGroup) _lostGroup->SetActive(!model.IsWin);
    if (_coinTxt) {
        auto levelManager = ILevelManager::Instance();
        const auto& group =
            levelManager ? levelManager->GameStartUpData().GameRoomGroupInfo : nullptr;
        if (group) {
            _coinTxt->text = std::to_string(group->BetAmount());
        } else {
            Platform::LogWarning("GameOverPanel: the match has no room group, no stake to show");
            _coinTxt->text = std::to_string(0);  // a literal here trips GCC 12's -Wrestrict
        }
    }
    _mViewModel = model;
}

void GameOverPanel::OnClickRestart() {
    auto levelManager = ILevelManager::Instance();
    if (!levelManager) {
        Platform::LogWarning("GameOverPanel: no level manager to restart the match of");
        return;
    }
    if (!TakeLeave()) return;
    // A copy: the load replaces the scene that owns the level manager's record.
    const ::GameStartUpData data = levelManager->GameStartUpData();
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
