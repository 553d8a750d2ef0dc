#pragma once
// The game-over panel of a match on one device.
#include "board/game_over_panel_base.h"
#include "platform/engine/handle.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

namespace Game::SinglePlayer {

// Shows the win or the loss with the match's stake (the room group's BetAmount, for a win
// and a loss alike) and offers a restart of the same match or the way back to the menu.
// It reaches the match through the registered level manager (ILevelManager).
class GameOverPanel : public GameOverPanelBase {
public:
    GameOverPanel(Engine::Handle<Engine::SceneObject> winGroup,
                  Engine::Handle<Engine::SceneObject> lostGroup,
                  Engine::Handle<Engine::Text> coinTxt)
        : _winGroup(std::move(winGroup)),
          _lostGroup(std::move(lostGroup)),
          _coinTxt(std::move(coinTxt)) {}

    // Shows the group of the result and writes the stake.
    void SetMViewModel(ViewModel model) override;

    // The match scene loads again with the same start-up record (mode, colours, opponent).
    void OnClickRestart();
    // Leaves for the main menu through the level manager.
    void OnClickMainMenu();

private:
    // Each button leaves the scene, so only the first tap counts (a double tap on Restart
    // would load the match twice).
    bool TakeLeave();

    Engine::Handle<Engine::SceneObject> _winGroup;
    Engine::Handle<Engine::SceneObject> _lostGroup;
    Engine::Handle<Engine::Text> _coinTxt;
    bool _leaving = false;
};

}  // namespace Game::SinglePlayer
