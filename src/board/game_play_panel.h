#pragma once
// The in-match part of the match screen.
#include <string>
#include <utility>
#include <vector>

#include "board/avatar_ui.h"
#include "board/move_list_view.h"
#include "match/i_box.h"
#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "match/move_request.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "rules/unit_type.h"
#include "shell/event.h"
#include "shell/inilizable.h"

namespace Engine {
class Button;
class Image;
class Text;
}  // namespace Engine

namespace Game {

struct GamePlayPanelInitParams {
    Handle<IGameHandler> GameHandler;
    ::UnitType MyPlayerUnitType = ::UnitType::Black;
};

// Fills the two avatar tiles (the local player's at the bottom, the opponent's at the top)
// and makes them the players' turn-time displays, dims the screen while the player of the
// other colour is to move, stops both countdowns at game over, and asks for confirmation
// before leaving the match (exit button and back key). The players are the game handler's
// two: the one of MyPlayerUnitType and the other. With two people on one device nobody's
// turn dims the board: only the idle player's tile dims, and the two get different faces.
// It marks the last move's start and end squares until the next move, and shows a player's
// hint (Game::Player's Hint) for HINT_SECONDS.
//
// The dimming layer is only a picture: it catches no taps, so with two people on one device
// the second one can still play through it.
class GamePlayPanel : public Engine::Component, public IInilizable<GamePlayPanelInitParams> {
public:
    using InitParams = GamePlayPanelInitParams;

    static constexpr const char* GAME_HANDLER_TWICE_ERROR =
        "Currently Game Handler Can be only one time!";
    // The exit dialog.
    static constexpr const char* EXIT_TITLE = "Are you sure?";
    static constexpr const char* EXIT_MESSAGE = "Your stake is lost when you quit the game";
    // When no stake was taken for the match (offline, a restart, too few coins).
    static constexpr const char* EXIT_MESSAGE_NO_STAKE = "The match ends without a result";
    static constexpr const char* EXIT_NO = "No";
    static constexpr const char* EXIT_YES = "Yes";
    // The resign button's question.
    static constexpr const char* RESIGN_TITLE = "Resign?";
    static constexpr const char* RESIGN_MESSAGE = "The match counts as lost";
    static constexpr const char* RESIGN_MESSAGE_STAKE =
        "The match counts as lost and the stake is lost";
    static constexpr const char* RESIGN_YES = "Resign";
    // The takeback button's question before the first takeback, and its hints.
    static constexpr const char* TAKEBACK_TITLE = "Take back your move?";
    static constexpr const char* TAKEBACK_MESSAGE =
        "A match with a takeback pays no winnings: a win gives back only your stake";
    static constexpr const char* TAKEBACK_YES = "Take back";
    static constexpr const char* NO_TAKEBACK_HINT = "Nothing to take back now";
    // The draw button's hints.
    static constexpr const char* DRAW_OFFERED_HINT = "Draw offered";
    static constexpr const char* DRAW_DECLINED_HINT = "Draw declined";
    static constexpr const char* NO_DRAW_OFFER_HINT = "No draw can be offered now";

    // Seconds a hint from a player ("You must capture") stays on screen.
    static constexpr float HINT_SECONDS = 1.6f;

    GamePlayPanel(Engine::Handle<Engine::Image> fadePanel, Handle<AvatarUI> playerAvatar,
                  Handle<AvatarUI> opponentAvatar)
        : _fadePanel(std::move(fadePanel)),
          _playerAvatar(std::move(playerAvatar)),
          _opponentAvatar(std::move(opponentAvatar)) {}

    // The label that shows players' hints (hidden until one comes); may stay empty.
    void SetHintLabel(Engine::Handle<Engine::Text> label);
    // The hint shown now, or empty.
    std::string ShownHint() const;
    // The last move's start and end squares, marked until the next move.
    const std::vector<Handle<IBox>>& LastMoveBoxes() const { return _lastMove; }

    Handle<IGameHandler> GameHandler() const { return _gameHandler; }
    // Once only: a second call throws NotImplementedError GAME_HANDLER_TWICE_ERROR.
    void SetGameHandler(Handle<IGameHandler> gameHandler);

    // IInilizable: does nothing once initialised.
    bool Initialized() const override { return _initialized; }
    void Init(const InitParams& item) override;

    // Dims the screen when `player`'s colour is not the local player's, clears it otherwise;
    // with two people on one device it dims the idle player's tile instead.
    void GameHandlerOnTurnStart(Handle<IPlayer> player);
    // The exit button: "Are you sure?" with "No" (only closes) and "Yes" (leave the match).
    void ExitGame();
    // The resign button: "Resign?" with "No" and "Resign" (the match is lost at once).
    void ResignGame();
    // The draw button: the offer goes to the opponent (the computer answers at once); a
    // declined offer shows DRAW_DECLINED_HINT. Not offered with two people on one device.
    void OfferDraw();
    // The takeback button: the player's last move and the computer's answer go back (the
    // first time only after TAKEBACK_TITLE is answered); the move list and the last move's
    // marks follow.
    void TakeBack();
    // The buttons beside the board; the draw button is hidden where nobody can be asked, the
    // takeback button where the match offers none.
    void SetActionButtons(Engine::Handle<Engine::Button> resign,
                          Engine::Handle<Engine::Button> draw,
                          Engine::Handle<Engine::Button> takeback = {});
    // The move list, brought up to date with every accepted move.
    void SetMoveList(Handle<MoveListView> moveList) { _moveList = std::move(moveList); }

    Handle<AvatarUI> PlayerAvatar() const { return _playerAvatar; }
    Handle<AvatarUI> OpponentAvatar() const { return _opponentAvatar; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void LevelManagerOnGameOver(bool isWin);
    // Back key: closes the exit dialog when it is open, otherwise opens it; nothing once
    // the match is over (the game-over panel has its own buttons).
    void OnBackKey();
    void StopListeningToGameHandler();
    void ListenToPlayer(const Handle<IPlayer>& player);
    void MarkLastMove(const MoveRequestPtr& request);
    void MarkSquares(std::vector<Handle<IBox>> squares);
    void TakeBackNow();
    void ShowHint(const std::string& text);
    static bool TwoPeopleOnOneDevice();
    static bool NetworkMatch();

    Engine::Handle<Engine::Image> _fadePanel;
    Handle<AvatarUI> _playerAvatar;
    Handle<AvatarUI> _opponentAvatar;
    Handle<IGameHandler> _gameHandler;
    ::UnitType _myUnitType = ::UnitType::Black;
    bool _initialized = false;

    bool _gameHandlerSet = false;
    bool _gameOver = false;
    EventToken _turnStartToken = 0;
    EventToken _turnEndToken = 0;
    EventToken _gameOverToken = 0;
    int _backKeyToken = 0;

    Engine::Handle<Engine::Text> _hintLabel;
    Engine::Handle<Engine::Button> _resignButton;
    Engine::Handle<Engine::Button> _drawButton;
    Engine::Handle<Engine::Button> _takebackButton;
    Handle<MoveListView> _moveList;
    std::vector<Handle<IBox>> _lastMove;
    // Listeners on the players: their accepted moves and their hints.
    std::vector<std::pair<Handle<IPlayer>, EventToken>> _moveListeners;
    std::vector<std::pair<Handle<IPlayer>, EventToken>> _hintListeners;
};

}  // namespace Game
