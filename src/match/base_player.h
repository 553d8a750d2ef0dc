#pragma once
// The common player component from which the computer, the local human and the remote
// opponent derive.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/i_checker_board.h"
#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "match/i_progress_bar.h"
#include "match/i_turn_adapter.h"
#include "match/move.h"
#include "match/move_request.h"
#include "platform/engine/component.h"
#include "platform/engine/routine.h"
#include "rules/move_calculator.h"
#include "rules/rule.h"
#include "shell/inilizable.h"

namespace Game {

// What the level manager gives a player. TurnAdapter and CheckerBoard must be set.
struct BasePlayerInitParams {
    ::UnitType UnitType = ::UnitType::Black;
    Handle<ICheckerBoard> CheckerBoard;
    std::shared_ptr<ITurnAdapter> TurnAdapter;
    std::string Name;
    std::string AvatarUrl;
};

// A participant of a match as a scene component. It takes and gives up turns through its
// turn adapter (so its own reaction, TurnStarted / TurnEnded, runs only when the adapter
// lets it), keeps its turn-time display up to date, asks the game handler to accept moves
// and animates accepted moves on the board: the piece travels step by step with a lift,
// then the captured pieces fly one after another to the tray. The game handler applies the
// move only when the animation's completion runs, so during it every piece still refers to
// its old square.
//
// Derived classes decide when to move: override TurnStarted / TurnEnded, call
// RequestForMove with a request and, when a task comes back, MakeMoves with the task's
// steps and a completion that calls task->MarkAsComplete() (PlayRequest and ApplyMove do all
// of it for a move the player chose itself). Derived classes that override
// Update call BasePlayer::Update() too.
class BasePlayer : public Engine::Component,
                   public IPlayer,
                   public IInilizable<BasePlayerInitParams> {
public:
    using InitParams = BasePlayerInitParams;

    // Squares per second the moving piece travels; captured pieces fly three times as fast.
    static constexpr float SPEED = 5.0f;

    // IInilizable. Does nothing once initialised. Throws std::runtime_error "Compensatory
    // Objects are missing!." without a turn adapter or board (nothing is copied then), and
    // InvalidOperationError when there is no rule variant to play.
    bool Initialized() const override { return _initialized; }
    void Init(const InitParams& item) final;

    // IPlayer.
    Event<Handle<IPlayer>, MoveRequestPtr>& OnPlayerRequestAcceptedToMove() override {
        return _onPlayerRequestAcceptedToMove;
    }
    const std::string& Name() const override { return _name; }
    const std::string& AvatarUrl() const override { return _avatarUrl; }
    ::UnitType Type() const override { return _type; }
    UnitFinder ActiveUnits() const override { return _activeUnits; }
    void SetActiveUnits(UnitFinder finder) override { _activeUnits = std::move(finder); }
    Handle<IGameHandler> GameHandler() const override { return _gameHandler; }
    void SetGameHandler(Handle<IGameHandler> handler) override { _gameHandler = handler; }
    std::shared_ptr<ITurnAdapter> TurnAdapter() const override { return _turnAdapter; }
    void SetTurnAdapter(std::shared_ptr<ITurnAdapter> adapter) override {
        _turnAdapter = std::move(adapter);
    }
    bool IsMyTurn() const override { return _isMyTurn; }
    // Shows the timer display on the player's own turn and hides it otherwise (at once),
    // then passes the change through the turn adapter: TurnStarted / TurnEnded and then
    // `completed` run when the adapter calls back. Throws InvalidOperationError before Init.
    void SetTurn(bool isMine, std::function<void()> completed) final;
    // A move from outside the player (the remote device). Only GamePlayer plays them.
    bool RequestToMove(MoveRequestPtr moveRequest) override = 0;

    // The player's own move generator for the match's rule variant; null before Init.
    ::MoveCalculator* MoveCalculator() const { return _moveCalculator.get(); }
    Handle<ICheckerBoard> CheckBoard() const { return _checkBoard; }
    bool MovedInThisTurn() const { return _movedInThisTurn; }
    void SetMovedInThisTurn(bool moved) { _movedInThisTurn = moved; }

    // The turn-time display (set by the match screen); it takes the player's side.
    Handle<IProgressBar> TimerUI() const { return _timerUI; }
    void SetTimerUI(Handle<IProgressBar> timerUI);
    // Opponent pieces captured in this match; only grows.
    std::int32_t Kills() const { return _kills; }
    void SetKills(std::int32_t kills) { _kills = kills; }

protected:
    virtual void SetIsMyTurn(bool isMyTurn) { _isMyTurn = isMyTurn; }
    virtual void OnInit() {}
    // Run when the turn adapter lets the turn begin / end.
    virtual void TurnStarted() {}
    virtual void TurnEnded() {}
    // Shows the seconds left in the turn on the timer display while it is active.
    void Update() override;

    // Asks the game handler to accept the request. On acceptance fires
    // OnPlayerRequestAcceptedToMove at once (before any animation) and returns the task;
    // null, firing nothing, when refused or when there is no game handler.
    MoveTaskPtr RequestForMove(MoveRequestPtr request);
    // Starts the move animation on this component and returns at once; `completed` (may be
    // empty) runs when the last captured piece has landed and 0.3 s more have passed. If the
    // player is destroyed meanwhile the animation stops and `completed` never runs.
    void MakeMoves(Handle<IUnit> unit, std::vector<Move> moves, std::function<void()> completed);
    // Both of the above for a move the player chose itself: requests it and, once accepted,
    // animates it and then completes its task. False when refused.
    bool PlayRequest(MoveRequestPtr request);
    // PlayRequest for one alternative of the move list.
    void ApplyMove(const MoveInfo& info);

private:
    Engine::Routine MakeMovesEnumerator(Handle<IUnit> unit, std::vector<Move> moves,
                                        std::function<void()> onComplete);

    Event<Handle<IPlayer>, MoveRequestPtr> _onPlayerRequestAcceptedToMove;
    std::string _name;
    std::string _avatarUrl;
    ::Rule _rule;  // the calculator keeps a reference to it
    std::unique_ptr<::MoveCalculator> _moveCalculator;
    ::UnitType _type = ::UnitType::Black;
    UnitFinder _activeUnits;
    Handle<IGameHandler> _gameHandler;
    bool _isMyTurn = false;
    bool _movedInThisTurn = false;
    bool _initialized = false;
    std::shared_ptr<ITurnAdapter> _turnAdapter;
    Handle<ICheckerBoard> _checkBoard;
    Handle<IProgressBar> _timerUI;
    std::int32_t _kills = 0;
};

}  // namespace Game
