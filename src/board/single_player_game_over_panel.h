#pragma once
// The game-over panel of a match on one device.
#include "board/game_over_panel_base.h"
#include "platform/engine/handle.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

namespace Game::SinglePlayer {

// Shows the win or the loss with what really happened to the player's coins in the match:
// the coins won, the stake that was taken and is lost, or that no coins changed (offline,
// a restart, too few coins for the stake). It offers a restart of the same match (which
// takes no stake) or the way back to the menu, and reaches the match through the
// registered level manager (ILevelManager). Between two players on one device it names the
// winner ("Player 1 wins", "Player 2 wins") instead of a win or a loss of the device.
class GameOverPanel : public GameOverPanelBase {
public:
    static constexpr const char* NO_COINS_CAPTION = "No coins were won or lost";
    // Two players on one device: the winner by turn order (Player 1 moves first).
    static constexpr const char* PLAYER_1_WINS = "Player 1 wins";
    static constexpr const char* PLAYER_2_WINS = "Player 2 wins";

    // The parts that say what happened to the coins; any may be empty.
    struct CoinParts {
        Engine::Handle<Engine::Text> winCaption;
        Engine::Handle<Engine::Text> lostCaption;
        Engine::Handle<Engine::SceneObject> coinIcon;
    };

    GameOverPanel(Engine::Handle<Engine::SceneObject> winGroup,
                  Engine::Handle<Engine::SceneObject> lostGroup,
                  Engine::Handle<Engine::Text> coinTxt)
        : _winGroup(std::move(winGroup)),
          _lostGroup(std::move(lostGroup)),
          _coinTxt(std::move(coinTxt)) {}

    void SetCoinParts(CoinParts parts) { _coinParts = std::move(parts); }

    // Shows the group of the result and what it did to the coins.
    void SetMViewModel(ViewModel model) override;

    // The match scene loads again with the same start-up record (mode, colours, opponent).
    void OnClickRestart();
    // Leaves for the main menu through the level manager.
    void OnClickMainMenu();

private:
    // Each button leaves the scene, so only the first tap counts (a double tap on Restart
    // would load the match twice).
    bool TakeLeave();
    void ShowWinnerOnOneDevice(ViewModel model);

    Engine::Handle<Engine::SceneObject> _winGroup;
    Engine::Handle<Engine::SceneObject> _lostGroup;
    Engine::Handle<Engine::Text> _coinTxt;
    CoinParts _coinParts;
    bool _leaving = false;
};

}  // namespace Game::SinglePlayer
