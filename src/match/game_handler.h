#pragma once
// The referee of one match. Chief header of the match engine.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/i_checker_board.h"
#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "match/i_timer.h"
#include "match/i_unit_factory.h"
#include "match/match_records.h"
#include "platform/engine/component.h"
#include "rules/corner_move_calculator.h"
#include "rules/draw_rules.h"
#include "rules/rule.h"
#include "search/variant.h"
#include "shell/inilizable.h"

namespace Game {

// What the level manager gives the game handler. Every handle must be set.
struct GameHandlerInitParams {
    Handle<ICheckerBoard> Board;
    Handle<IPlayer> WhitePlayer;
    Handle<IPlayer> BlackPlayer;
    Handle<ITimer> Timer;
    float TurnTime = 30;
    Handle<IUnitFactory> UnitTemplate;  // makes the pieces of the start position
    ::Rule Rule;
    // Another position to start from, and its side to move; none: the variant's start.
    std::optional<BoardData> StartBoard;
    ::UnitType FirstToMove = ::UnitType::Black;
};

// Places the pieces (the variant's start, or a given position), gives the turn to Black (or
// the given position's side to move) and then to each side in turn, accepts only
// moves that are exactly one legal alternative, applies accepted moves once the player has
// animated them, crowns at the end of a move, runs the turn timer and decides the end of the
// match (the side to move cannot move, the player to move runs out of time, or the position
// history is drawn by the variant's rules: the match is then over with no winner). It knows the
// players only as IPlayer and the board only as ICheckerBoard.
//
// One accepted move per turn: any further request in the same turn (while the move is being
// animated, crowned or the turn handed over) is refused, so a stray remote request can never
// play twice on the board. Every callback it hands out holds this component by handle and
// does nothing once the match scene is gone, and nothing moves on after StopTheGame.
class GameHandler : public Engine::Component,
                    public IGameHandler,
                    public IInilizable<GameHandlerInitParams> {
public:
    using InitParams = GameHandlerInitParams;

    // IGameHandler.
    Event<Handle<IPlayer>>& TurnStart() override { return _turnStart; }
    Event<Handle<IPlayer>>& TurnEnd() override { return _turnEnd; }
    Event<const GameHandlerGameOverResult&>& GameOver() override { return _gameOver; }
    Handle<IPlayer> BlackPlayer() const override { return _blackPlayer; }
    Handle<IPlayer> CurrentPlayer() const override;
    TurnState CurrentTurnState() const override { return _currentTurnState; }
    GameHandlerState CurrentState() const override { return _currentState; }
    Handle<IPlayer> WhitePlayer() const override { return _whitePlayer; }
    float TurnElapsedTime() const override;
    float TurnTime() const override { return _turnTime; }
    // Throws InvalidOperationError once the match has started.
    void SetTurnTime(float seconds);
    // Every move played so far, Black's first, in the notation ("32-28", "26x37x48"): what
    // the server replays before it pays a match against the computer.
    const std::vector<std::string>& PlayedMoves() const { return _playedMoves; }
    // Throws InvalidOperationError before Init or when already started.
    void StartTheGame() override;
    MoveTaskPtr RequestForMove(Handle<IPlayer> player, MoveRequestPtr request) override;
    Handle<IUnit> GetUnitById(const std::string& id) const override;

    // IInilizable. Throws NullReferenceError for a missing board, player, timer or template.
    bool Initialized() const override { return _initialized; }
    void Init(const InitParams& item) override;

    // From then on every request is refused and no turn starts.
    void StopTheGame();
    // While the match is being played: `player` loses (reason Resigned), or the match ends
    // drawn by agreement. False, and nothing changes, once it is over or stopped.
    bool Resign(const Handle<IPlayer>& player) override;
    bool AgreeDraw() override;
    // Takes back `player`'s last move and every move after it (against the computer: the
    // last move pair), while it is `player`'s turn and before it has moved: the pieces,
    // crowns, trays, move lists and position history go back to how they stood, and
    // `player` gets the turn again with the full turn time, as when that position arose.
    // False, and nothing changes, when `player` has no move to take back or it is not its turn.
    bool TakeBack(const Handle<IPlayer>& player);
    // The start and end squares of the last move played, or none.
    std::vector<Handle<IBox>> LastMoveBoxes() const;
    // Fired after a takeback, once the board shows the earlier position.
    Event<>& TakenBack() { return _takenBack; }
    // The positions of the match so far, from the start, each with the side to move.
    const PositionHistory& History() const { return _history; }
    const std::vector<std::string>& MoveTexts() const override { return _moveTexts; }
    // BlackPlayer for WhitePlayer, WhitePlayer for anything else (an empty player included).
    Handle<IPlayer> GetOther(const Handle<IPlayer>& player) const;

    Handle<IUnitFactory> UnitTemplate() const { return _unitTemplate; }
    Handle<ICheckerBoard> Board() const { return _board; }
    // Every piece of the match, captured ones included, and the pieces still in play.
    const std::vector<Handle<IUnit>>& Units() const { return _allUnitList; }
    const std::vector<Handle<IUnit>>& ActiveUnits() const { return _activeUnitList; }
    VecInt BoardSize() const;

protected:
    void OnDestroy() override;

private:
    // The view as it stood before one accepted move, enough to put it back.
    struct PieceState {
        Handle<IUnit> unit;
        Handle<IBox> box;  // empty: captured before then
        bool crowned = false;
        Engine::Vec2 size;
    };
    struct Snapshot {
        Handle<IPlayer> mover;
        std::vector<PieceState> pieces;
        std::vector<Handle<IUnit>> active;
        std::size_t historySize = 0;
        std::vector<Handle<IBox>> moveBoxes;  // the move's start and end squares
    };
    Snapshot TakeSnapshot(const Handle<IPlayer>& mover, const std::vector<Move>& moves) const;
    void RestoreSnapshot(const Snapshot& snapshot);
    void CreateUnits(const ::Rule& rule, const std::optional<BoardData>& startBoard);
    // The legal alternatives of a side on the view as it stands, flattened.
    // Empty when the view cannot be read (the scene is being torn down).
    std::optional<std::vector<MoveInfo>> LegalMoves(::UnitType side);
    void StartTurnToPlayer(Handle<IPlayer> player, std::function<void()> completed);
    void EndTurnToPlayer(Handle<IPlayer> player, std::function<void()> completed);
    void ApplyMove(Handle<IPlayer> player, Handle<IUnit> unit, const std::vector<Move>& moves);
    void CompleteThisPlayerTurnOrGameAndGoNext(Handle<IPlayer> player);
    void TimerOnCompleted(ITimer& sender, const EventArgs& args);
    void OverTheGame(Handle<IPlayer> player, GameOverReason reason);
    // Adds the view's position, `toMove` to move, to the history; the draw verdict on it.
    DrawReason RecordPosition(::UnitType toMove);
    void AttachTimer();
    void DetachTimer();
    // Not stopped and not over: turns may still move on.
    bool IsLive() const;
    // A step to be called back later: runs at most once, and not at all once this handler
    // is gone.
    template <class Step>
    std::function<void()> Later(Step step);

    Event<const GameHandlerGameOverResult&> _gameOver;
    Event<Handle<IPlayer>> _turnStart;
    Event<Handle<IPlayer>> _turnEnd;
    Event<> _takenBack;
    std::vector<Snapshot> _snapshots;  // one per move played, taken before it
    Handle<IUnitFactory> _unitTemplate;
    bool _initialized = false;
    TurnState _currentTurnState = TurnState::None;
    Handle<IPlayer> _whitePlayer;
    Handle<IPlayer> _blackPlayer;
    GameHandlerState _currentState = GameHandlerState::None;
    Handle<ICheckerBoard> _board;
    Handle<IPlayer> _currentOrLastActivePlayer;
    std::vector<Handle<IUnit>> _activeUnitList;
    std::vector<Handle<IUnit>> _allUnitList;
    std::unique_ptr<::Rule> _rule;  // the generator keeps its address
    std::unique_ptr<Search::Variant> _squares;  // numbers the squares of PlayedMoves
    std::vector<std::string> _playedMoves;
    std::unique_ptr<CornerMoveCalculator> _moveCalculator;
    PositionHistory _history;
    std::vector<std::string> _moveTexts;
    Handle<ITimer> _timer;
    float _turnTime = 30;
    ::UnitType _firstToMove = ::UnitType::Black;

    EventToken _timerToken = 0;     // our TimerOnCompleted on the timer's Completed, or 0
    bool _moveAccepted = false;     // a move was accepted in the current turn
    unsigned long _turnSerial = 0;  // tells the callbacks of an old turn from the current one
};

}  // namespace Game
