#include "board/single_player_game_over_panel.h"

#include <string>

#include "board/i_level_manager.h"
#include "game_data/board_palette.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/widgets/text.h"
#include "screens/disc_image.h"
#include "shell/flow/game_manager.h"

namespace Game::SinglePlayer {

void GameOverPanel::SetMViewModel(ViewModel model) {
    ShowResult(model, _winGroup, _lostGroup);
    auto levelManager = ILevelManager::Instance();
    if (levelManager && levelManager->GameStartUpData().VsPlayer) ShowWinnerOnOneDevice(model);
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

void GameOverPanel::ShowWinnerOnOneDevice(ViewModel model) {
    // Two people on one device: neither "won" nor "lost" is the device's; the panel names
    // the winner, Player 1 being the side that moves first, with that side's crowned piece.
    auto levelManager = ILevelManager::Instance();
    const bool myFirst = levelManager->GameStartUpData().MyUnitType == ::UnitType::Black;
    const bool firstWon = model.IsWin == myFirst;
    if (_winGroup) _winGroup->SetActive(true);
    if (_lostGroup) _lostGroup->SetActive(false);
    Engine::Handle<Engine::SceneObject> title = _winGroup ? _winGroup->FindChild("Title") : nullptr;
    if (Engine::Handle<Engine::Text> text = title ? title->GetComponent<Engine::Text>() : nullptr)
        text->text = firstWon ? PLAYER_1_WINS : PLAYER_2_WINS;
    Engine::Handle<Engine::SceneObject> piece = _winGroup ? _winGroup->FindChild("Piece") : nullptr;
    if (auto disc = piece ? piece->GetComponent<Shared::UI::DiscImage>() : nullptr) {
        disc->fill = firstWon ? Model::Palette::PieceDark : Model::Palette::PieceLight;
        disc->rim = firstWon ? Model::Palette::PieceDarkRim : Model::Palette::PieceLightRim;
    }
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
