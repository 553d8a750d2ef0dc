#pragma once
// The game-over panel of an online match.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "board/game_over_panel_base.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"
#include "platform/realtime/realtime_client.h"

namespace Engine {
class Button;
class SceneObject;
class Text;
}  // namespace Engine

namespace Game::MultiPlayer {

// Shows the win or the loss with the match's stake (the room group's BetAmount, for a win
// and a loss alike; in a refereed match the coins the server moved and the balance it left)
// and offers a rematch with the same opponent or the way back to the menu.
// The rematch is usable only while the realtime room still holds the opponent; once asked
// for, the panel waits for the other device (the network synchroniser restarts the match
// on both) and gives up with STATUS_GONE, then the menu after GIVE_UP_SECONDS, as soon as
// the opponent has left the room. The online match tells it how to ask for the rematch.
class GameOverPanel : public GameOverPanelBase {
public:
    static constexpr const char* STATUS_WAITING = "Waiting...";
    static constexpr const char* STATUS_GONE = "Player Can't Play Right Now.";
    static constexpr const char* STATUS_OPPONENT_WANTS_REMATCH = "Your opponent wants a rematch";
    static constexpr float GIVE_UP_SECONDS = 2;

    GameOverPanel(Engine::Handle<Engine::Button> wantPlayAgainButton,
                  Engine::Handle<Engine::Button> menuButton, Engine::Handle<Engine::Text> statusTxt,
                  Engine::Handle<Engine::SceneObject> winGroup,
                  Engine::Handle<Engine::SceneObject> lostGroup,
                  Engine::Handle<Engine::Text> coinTxt,
                  std::shared_ptr<Platform::IRealtimeClient> realtime)
        : _realtime(std::move(realtime)),
          _wantPlayAgainButton(std::move(wantPlayAgainButton)),
          _menuButton(std::move(menuButton)),
          _statusTxt(std::move(statusTxt)),
          _winGroup(std::move(winGroup)),
          _lostGroup(std::move(lostGroup)),
          _coinTxt(std::move(coinTxt)) {}

    // What the server decided in a refereed match: the coins that moved for this player (the
    // winner's pay, or the half stake the loser paid), its balance after, and why.
    struct ServerFigures {
        bool Won = false;
        std::int64_t Coins = 0;
        std::optional<std::int64_t> Balance;
        std::string Reason;
    };
    static constexpr const char* BALANCE_PREFIX = "Your coins: ";

    // Shows the group of the result and writes the stake, or the server's figures once given.
    void SetMViewModel(ViewModel model) override;
    // The server's result stands over this device's: the group, coins, reason and balance.
    void SetServerFigures(ServerFigures figures);
    const std::optional<ServerFigures>& Figures() const { return _figures; }
    std::string CoinsText() const;
    // A line under the result: why a match ended without a normal result, or the rematch's
    // progress.
    void SetStatus(const std::string& text);
    std::string Status() const;

    // What the play-again button asks of the online match (NetworkLevelManager).
    void SetWantToPlayAgain(std::function<void()> action) { _wantToPlayAgain = std::move(action); }
    // The other device asked for a rematch: said on the status line, unless this device has
    // asked already (then the rematch is on its way).
    void OnOpponentWantsRematch();

    void OnClickMainMenu();
    void OnClickWantToPlayAgain();

    Engine::Handle<Engine::Button> WantPlayAgainButton() const { return _wantPlayAgainButton; }
    Engine::Handle<Engine::Button> MenuButton() const { return _menuButton; }

protected:
    // The rematch is offered only while the opponent is still in the room.
    void OnEnable() override;

private:
    Engine::Routine PlayAgain();
    void SetButtonsUsable(bool playAgain, bool menu);
    // The opponent is still in the realtime room with us.
    bool OpponentInRoom() const;

    std::shared_ptr<Platform::IRealtimeClient> _realtime;  // null: no room, no rematch

    Engine::Handle<Engine::Button> _wantPlayAgainButton;
    Engine::Handle<Engine::Button> _menuButton;
    Engine::Handle<Engine::Text> _statusTxt;
    Engine::Handle<Engine::SceneObject> _winGroup;
    Engine::Handle<Engine::SceneObject> _lostGroup;
    Engine::Handle<Engine::Text> _coinTxt;
    std::function<void()> _wantToPlayAgain;
    std::optional<ServerFigures> _figures;
    bool _leaving = false;
    Engine::RoutineHandle _playAgain;
};

// The panel as the match scene shows it (hidden, with the "Show"/"Hide" animator), on
// `canvas`, its buttons wired; the rematch watches `realtime`'s room.
Engine::Handle<GameOverPanel> BuildMultiPlayerGameOverPanel(
    Engine::Handle<Engine::SceneObject> canvas,
    std::shared_ptr<Platform::IRealtimeClient> realtime);

}  // namespace Game::MultiPlayer
