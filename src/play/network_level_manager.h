#pragma once
// The synchroniser of an online match: both devices run the whole match and keep in step
// through the realtime room's raised events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/i_checker_board.h"
#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "match/i_timer.h"
#include "match/i_turn_adapter.h"
#include "match/timer.h"
#include "platform/engine/component.h"
#include "platform/realtime/realtime_client.h"
#include "play/realtime_subscription.h"
#include "shell/event.h"
#include "shell/inilizable.h"

namespace Game {

class LevelManager;

struct NetworkLevelManagerInitParams {
    Handle<IPlayer> MyPlayer;
    Handle<IPlayer> OpponentPlayer;
    Platform::RealtimePlayerHandle OpponentRealtimePlayer;
    Handle<ICheckerBoard> CheckerBoard;
    Handle<IGameHandler> GameHandler;
    Handle<Game::LevelManager> LevelManager;
};

// A component of the match scene (its object stays inactive in the local modes). It is the
// turn adapter of both players and the game handler's turn timer (it wraps the scene's
// Timer). Events, all to the other participant of the room; the sender handles its own copy
// directly, and the master client answers the requests that need both devices:
//   10 start request (each device, repeated until the start)   -> master: 11 start
//   20 the local player's accepted move, as MoveUtils text     -> the other plays it
//   21 turn end (each device, after the move's animation)       -> master: 22 next turn
//   23 time up (only the device whose own player ran out)
//   24 play again (each device)                                 -> master: 25 restart
//   26 resign (the resigning device)                            -> the other's player wins
//   27 draw offer                                               -> the other asks its player
//   28 draw accepted / 29 draw declined (the answer to 27)      -> both end drawn on 28
// Only the opponent's actor number is listened to.
//
// In a refereed room the server decides the result and tells both devices (MatchEnded on
// the realtime client); ServerResult passes it on, with whether this device won.
//
// Nothing waits without end: when this device cannot go on with the match -- the other
// device's move is refused here (bad text, or the boards disagree), the connection is lost
// for good, or the other device stops answering for WAIT_LIMIT seconds (start, turn end, or
// its clock held at the end of its turn) -- it fires MatchAbandoned with the reason to show.
class NetworkLevelManager : public Engine::Component,
                            public IInilizable<NetworkLevelManagerInitParams>,
                            public ITimer {
public:
    using InitParams = NetworkLevelManagerInitParams;

    static constexpr std::uint8_t GAME_START_REQUEST_CODE = 10;
    static constexpr std::uint8_t GAME_START_REQUEST_ACCEPTED_CODE = 11;
    static constexpr std::uint8_t MOVE_CODE = 20;
    static constexpr std::uint8_t TURN_END_REQUEST_CODE = 21;
    static constexpr std::uint8_t TURN_END_REQUEST_ACCEPTED_CODE = 22;
    static constexpr std::uint8_t TIME_UP_REQUEST_CODE = 23;
    static constexpr std::uint8_t WANT_TO_PLAY_AGAIN_REQUEST_CODE = 24;
    static constexpr std::uint8_t RESTART_REQUEST_CODE = 25;
    static constexpr std::uint8_t RESIGN_CODE = 26;
    static constexpr std::uint8_t DRAW_OFFER_CODE = 27;
    static constexpr std::uint8_t DRAW_ACCEPTED_CODE = 28;
    static constexpr std::uint8_t DRAW_DECLINED_CODE = 29;

    // This device's view of the opponent's clock stops here until the opponent's 23.
    static constexpr float OPPONENT_CLOCK_FLOOR = 0.3f;
    // The start request goes again this often until the match starts: the master may still
    // be on the search screen when the first one arrives.
    static constexpr float START_REQUEST_REPEAT = 1;
    // The longest wait for the other device; above the service's 20 s resume window.
    static constexpr float WAIT_LIMIT = 30;

    static constexpr const char* MESSAGE_MOVE_REFUSED =
        "The opponent's move could not be played on this device. The match has ended.";
    static constexpr const char* MESSAGE_CONNECTION_LOST =
        "The connection to the game server was lost. The match has ended.";
    static constexpr const char* MESSAGE_NOT_STARTED =
        "The opponent did not join the match. The match has ended.";
    static constexpr const char* MESSAGE_NO_ANSWER =
        "The opponent stopped answering. The match has ended.";

    struct PlayerGroup {
        Platform::RealtimePlayerHandle RealtimePlayer;
        Handle<IPlayer> GamePlayer;
    };

    // Null `realtime` stands for a client that is never in a room.
    NetworkLevelManager(Handle<Game::Timer> timer,
                        std::shared_ptr<Platform::IRealtimeClient> realtime)
        : _timer(std::move(timer)),
          _realtime(realtime ? std::move(realtime)
                             : std::make_shared<Platform::DisconnectedRealtimeClient>()) {}

    static Handle<NetworkLevelManager> Instance();

    Event<> GameStart;
    Event<> OpponentPlayerLeft;
    Event<std::uint8_t, const Platform::RealtimeEventContent&, int> EventCalled;
    Event<const std::string&> MatchAbandoned;
    // The other device asked for a rematch (its play-again button).
    Event<> OpponentWantsRematch;
    // The opponent offers a draw: answer it with AnswerDrawOffer.
    Event<> DrawOffered;
    // The server's result of a refereed match: the notice, and whether this device won.
    Event<const Platform::RealtimeMatchResult&, bool> ServerResult;

    // IInilizable: activates the object, listens to the local player's accepted moves and
    // asks for the start.
    bool Initialized() const override { return _initialized; }
    void Init(const InitParams& item) override;
    bool GameStarted() const { return _gameStarted; }

    // On 11: starts the match through the level manager. InvalidOperationError when started.
    void StartTheGame();
    void SendMoveRequest(const MoveRequestPtr& request);
    void WantToPlayAgain();
    // Tells the other device that the local player resigns (its player wins there).
    void SendResign();
    // Sends a draw offer; `answered` gets the opponent's answer. False while an offer of
    // either side is open, or before the start.
    bool OfferDraw(std::function<void(bool accepted)> answered);
    // Answers the opponent's open offer; accepting ends the match drawn on both devices.
    // False when no offer is open.
    bool AnswerDrawOffer(bool accept);
    bool DrawOfferOpen() const { return _incomingDrawOffer || _outgoingDrawOffer; }
    // Raises the event and handles this device's own copy; false when not sent (not in a
    // room), the own copy is handled all the same.
    bool SendEvent(std::uint8_t code, const Platform::RealtimeEventContent& content);

    // The turn adapter both players use (it forwards to this component while it lives).
    std::shared_ptr<ITurnAdapter> TurnAdapter();
    void StartTurn(Handle<IPlayer> player, std::function<void()> completed);
    void EndTurn(Handle<IPlayer> player, std::function<void()> completed);

    // ITimer, over the wrapped Timer.
    Event<ITimer&, const EventArgs&>& Completed() override { return _completed; }
    Event<ITimer&, float>& Tick() override { return _tick; }
    bool Running() const override;
    float Duration() const override;
    void SetDuration(float seconds) override;
    float TimeLeft() const override;
    void StartTimer() override;
    void StopTimer() override;
    void ResetTimer() override;

    bool IsMasterClient() const;
    PlayerGroup MyPlayer() const { return _myPlayer; }
    PlayerGroup OpponentPlayer() const { return _opponentPlayer; }
    PlayerGroup GetPlayerGroup(const Handle<IPlayer>& player) const;
    // The group of the game handler's current player; empty when no turn is being played.
    PlayerGroup CurrentPlayer() const;

    // Handles one event as if received from `sender` (the device's own copies go here too).
    void OnEvent(std::uint8_t code, const Platform::RealtimeEventContent& content, int sender);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

private:
    int LocalActor() const;
    int OpponentActor() const;
    void HandleMove(const Platform::RealtimeEventContent& content);
    void HandleRestart();
    void HandleDrawAnswer(bool accepted);
    // Master: records `sender` for the two-device request and answers once both are in.
    void CountRequest(std::vector<int>& pending, int sender, std::uint8_t answer);
    void TimerOnTick(float timeLeft);
    void TimerOnCompleted();
    void Abandon(const std::string& message);
    void WatchWaiting();

    Handle<Game::Timer> _timer;
    std::shared_ptr<Platform::IRealtimeClient> _realtime;
    bool _initialized = false;
    bool _gameStarted = false;
    bool _abandoned = false;
    PlayerGroup _myPlayer;
    PlayerGroup _opponentPlayer;
    Handle<ICheckerBoard> _checkerBoard;
    Handle<IGameHandler> _gameHandler;
    Handle<Game::LevelManager> _levelManager;
    std::vector<int> _endTurnRequestedPendingPlayers;
    std::vector<int> _requestedPendingPlayers;
    std::function<void()> _pendingTurnComplete;
    bool _incomingDrawOffer = false;
    bool _outgoingDrawOffer = false;
    std::function<void(bool)> _drawAnswered;
    Event<ITimer&, const EventArgs&> _completed;
    Event<ITimer&, float> _tick;

    std::unique_ptr<RealtimeSubscription> _subscription;
    EventToken _tickToken = 0;
    EventToken _completedToken = 0;
    EventToken _acceptedToken = 0;
    double _initTime = 0;
    double _lastStartRequest = 0;
    double _turnEndSince = -1;       // waiting for 22 since then
    double _opponentHeldSince = -1;  // the opponent's clock held at the floor since then
    std::shared_ptr<ITurnAdapter> _turnAdapter;

    static inline Handle<NetworkLevelManager> _instance;
};

}  // namespace Game
