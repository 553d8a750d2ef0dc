#include "play/network_level_manager.h"

#include <algorithm>
#include <exception>

#include "account/auth_manager.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "play/level_manager.h"
#include "play/network_move_utils.h"
#include "play/realtime_subscription.h"
#include "shell/flow/game_manager.h"

namespace Game {
namespace {

// Lets the players hold the synchroniser as a shared turn adapter without keeping the
// component itself alive; once the scene is gone nothing is forwarded.
class ForwardingTurnAdapter : public ITurnAdapter {
public:
    explicit ForwardingTurnAdapter(Handle<NetworkLevelManager> target) : _target(target) {}
    void StartTurn(Handle<IPlayer> player, std::function<void()> completed) override {
        if (_target) _target->StartTurn(std::move(player), std::move(completed));
    }
    void EndTurn(Handle<IPlayer> player, std::function<void()> completed) override {
        if (_target) _target->EndTurn(std::move(player), std::move(completed));
    }

private:
    Handle<NetworkLevelManager> _target;
};

double Now() {
    return Engine::Time::time();
}

}  // namespace

Handle<NetworkLevelManager> NetworkLevelManager::Instance() {
    NetworkLevelManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Handle<NetworkLevelManager>();
}

void NetworkLevelManager::Awake() {
    _instance = SelfAs<NetworkLevelManager>();
}

void NetworkLevelManager::OnDestroy() {
    if (_acceptedToken != 0)
        if (IPlayer* mine = _myPlayer.GamePlayer.Get())
            mine->OnPlayerRequestAcceptedToMove().Remove(_acceptedToken);
    _acceptedToken = 0;
    if (_instance.Get() == this) _instance = {};
}

std::shared_ptr<ITurnAdapter> NetworkLevelManager::TurnAdapter() {
    if (!_turnAdapter)
        _turnAdapter = std::make_shared<ForwardingTurnAdapter>(SelfAs<NetworkLevelManager>());
    return _turnAdapter;
}

// --- Set-up -------------------------------------------------------------------------------

void NetworkLevelManager::Init(const InitParams& item) {
    if (_initialized) return;
    _myPlayer = {_realtime->LocalPlayer(), item.MyPlayer};
    _opponentPlayer = {item.OpponentRealtimePlayer, item.OpponentPlayer};
    _checkerBoard = item.CheckerBoard;
    _gameHandler = item.GameHandler;
    _levelManager = item.LevelManager;
    _initialized = true;
    sceneObject().SetActive(true);  // starts listening to the room

    if (IPlayer* mine = item.MyPlayer.Get()) {
        Handle<NetworkLevelManager> self = SelfAs<NetworkLevelManager>();
        _acceptedToken = mine->OnPlayerRequestAcceptedToMove().Add(
            [self](Handle<IPlayer>, MoveRequestPtr request) {
                if (self) self->SendMoveRequest(request);
            });
    }
    _initTime = _lastStartRequest = Now();
    SendEvent(GAME_START_REQUEST_CODE, std::monostate{});
}

void NetworkLevelManager::OnEnable() {
    Handle<NetworkLevelManager> self = SelfAs<NetworkLevelManager>();
    _subscription = std::make_unique<RealtimeSubscription>(_realtime);
    using Client = Platform::IRealtimeClient;
    _subscription->Add(
        &Client::EventReceived,
        [self](std::uint8_t code, const Platform::RealtimeEventContent& content, int sender) {
            if (self) self->OnEvent(code, content, sender);
        });
    _subscription->Add(&Client::PlayerLeftRoom, [self](const Platform::RealtimePlayerHandle& who) {
        if (!self || !who || who->IsLocal) return;
        Platform::Log("The opponent left the room: actor " + std::to_string(who->ActorNumber));
        self->OpponentPlayerLeft.Invoke();
    });
    _subscription->Add(&Client::MatchEnded, [self](const Platform::RealtimeMatchResult& result) {
        if (!self || !self->_initialized) return;
        Platform::Log("The server's result: " + result.Reason + ", winner actor " + std::to_string(result.Winner));
        self->ServerResult.Invoke(result, result.Winner != 0 && result.Winner == self->LocalActor());
    });
    _subscription->Add(&Client::Disconnected, [self](Platform::RealtimeDisconnectCause cause) {
        // Leaving on purpose (log-out) is not a lost connection; a short drop never gets
        // here, the client resumes by itself.
        if (!self || cause == Platform::RealtimeDisconnectCause::DisconnectByClientLogic) return;
        self->Abandon(MESSAGE_CONNECTION_LOST);
    });
    if (Game::Timer* timer = _timer.Get()) {
        _tickToken = timer->Tick().Add([self](ITimer&, float timeLeft) {
            if (self) self->TimerOnTick(timeLeft);
        });
        _completedToken = timer->Completed().Add([self](ITimer&, const EventArgs&) {
            if (self) self->TimerOnCompleted();
        });
    }
}

void NetworkLevelManager::OnDisable() {
    _subscription.reset();
    if (Game::Timer* timer = _timer.Get()) {
        timer->Tick().Remove(_tickToken);
        timer->Completed().Remove(_completedToken);
    }
    _tickToken = _completedToken = 0;
}

// --- Who is who ---------------------------------------------------------------------------

int NetworkLevelManager::LocalActor() const {
    // The room's record is current after a resume; the one kept at Init is the fallback.
    if (auto local = _realtime->LocalPlayer()) return local->ActorNumber;
    return _myPlayer.RealtimePlayer ? _myPlayer.RealtimePlayer->ActorNumber : 0;
}

int NetworkLevelManager::OpponentActor() const {
    return _opponentPlayer.RealtimePlayer ? _opponentPlayer.RealtimePlayer->ActorNumber : -1;
}

bool NetworkLevelManager::IsMasterClient() const {
    return _realtime->IsMasterClient();
}

NetworkLevelManager::PlayerGroup NetworkLevelManager::GetPlayerGroup(
    const Handle<IPlayer>& player) const {
    return player == _myPlayer.GamePlayer ? _myPlayer : _opponentPlayer;
}

NetworkLevelManager::PlayerGroup NetworkLevelManager::CurrentPlayer() const {
    Handle<IPlayer> current = _gameHandler ? _gameHandler->CurrentPlayer() : Handle<IPlayer>();
    return current ? GetPlayerGroup(current) : PlayerGroup{};
}

// --- Events -------------------------------------------------------------------------------

bool NetworkLevelManager::SendEvent(std::uint8_t code,
                                    const Platform::RealtimeEventContent& content) {
    const bool sent = _realtime->RaiseEvent(code, content);
    if (!sent) Platform::LogWarning("Event " + std::to_string(code) + " not sent: not in a room");
    OnEvent(code, content, LocalActor());
    return sent;
}

void NetworkLevelManager::OnEvent(std::uint8_t code, const Platform::RealtimeEventContent& content,
                                  int sender) {
    const bool fromMe = sender == LocalActor();
    // Only the two devices of this match take part; anything else is dropped unread.
    if (!fromMe && sender != OpponentActor()) {
        Platform::LogWarning("An event " + std::to_string(code) + " from actor " +
                             std::to_string(sender) + ", not the opponent, was ignored");
        return;
    }
    if (!_initialized || _abandoned) return;
    try {
        switch (code) {
            case GAME_START_REQUEST_CODE:
                if (!_gameStarted)
                    CountRequest(_requestedPendingPlayers, sender,
                                 GAME_START_REQUEST_ACCEPTED_CODE);
                break;
            case GAME_START_REQUEST_ACCEPTED_CODE:
                StartTheGame();
                break;
            case MOVE_CODE:
                if (!fromMe) HandleMove(content);
                break;
            case TURN_END_REQUEST_CODE:
                CountRequest(_endTurnRequestedPendingPlayers, sender,
                             TURN_END_REQUEST_ACCEPTED_CODE);
                break;
            case TURN_END_REQUEST_ACCEPTED_CODE:
                _turnEndSince = -1;
                if (auto complete = std::exchange(_pendingTurnComplete, nullptr)) complete();
                break;
            case TIME_UP_REQUEST_CODE:
                _completed.Invoke(*this, EventArgs{});
                break;
            case WANT_TO_PLAY_AGAIN_REQUEST_CODE:
                if (!fromMe) OpponentWantsRematch.Invoke();
                CountRequest(_requestedPendingPlayers, sender, RESTART_REQUEST_CODE);
                break;
            case RESTART_REQUEST_CODE:
                HandleRestart();
                break;
            case RESIGN_CODE:
                if (!fromMe && _gameHandler) _gameHandler->Resign(_opponentPlayer.GamePlayer);
                break;
            case DRAW_OFFER_CODE:
                if (fromMe || !_gameStarted) break;
                _incomingDrawOffer = true;
                // Two offers crossed: both players want the draw.
                if (_outgoingDrawOffer) {
                    AnswerDrawOffer(true);
                    HandleDrawAnswer(true);
                } else {
                    DrawOffered.Invoke();
                }
                break;
            case DRAW_ACCEPTED_CODE:
                if (!fromMe) HandleDrawAnswer(true);
                break;
            case DRAW_DECLINED_CODE:
                if (!fromMe) HandleDrawAnswer(false);
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        Platform::LogWarning("Event " + std::to_string(code) + ": " + e.what());
    }
    EventCalled.Invoke(code, content, sender);
}

void NetworkLevelManager::CountRequest(std::vector<int>& pending, int sender, std::uint8_t answer) {
    if (!IsMasterClient()) return;
    if (std::find(pending.begin(), pending.end(), sender) == pending.end())
        pending.push_back(sender);
    if (pending.size() < 2) return;
    pending.clear();
    SendEvent(answer, std::monostate{});
}

void NetworkLevelManager::StartTheGame() {
    if (_gameStarted) throw InvalidOperationError("The match has already started");
    _gameStarted = true;
    if (LevelManager* level = _levelManager.Get()) level->StartTheGame();
    GameStart.Invoke();
}

void NetworkLevelManager::SendMoveRequest(const MoveRequestPtr& request) {
    if (!request) return;
    SendEvent(MOVE_CODE, MoveUtils::GetEncodedMoveRequest(*request));
}

void NetworkLevelManager::HandleMove(const Platform::RealtimeEventContent& content) {
    const std::string* text = std::get_if<std::string>(&content);
    std::string reason = "the move is not a text";
    MoveRequestPtr request;
    if (text && _gameHandler && _checkerBoard)
        request = MoveUtils::GetMoveRequestFromEncodedString(*text, *_gameHandler, *_checkerBoard,
                                                             &reason);
    IPlayer* opponent = _opponentPlayer.GamePlayer.Get();
    if (request && opponent && opponent->RequestToMove(request)) return;
    if (request) reason = "this device's game handler refused it";
    Platform::LogWarning("The opponent's move was refused: " + reason);
    Abandon(MESSAGE_MOVE_REFUSED);
}

void NetworkLevelManager::WantToPlayAgain() {
    SendEvent(WANT_TO_PLAY_AGAIN_REQUEST_CODE, std::string());
}

void NetworkLevelManager::HandleRestart() {
    LevelManager* level = _levelManager.Get();
    if (!level) return;
    // A copy: the load replaces the scene that owns the level manager's record.
    const ::GameStartUpData data = level->GameStartUpData();
    // With the server's wallet the rematch's stakes are the server's to take.
    if (data.GameRoomGroupInfo && !Model::Player::ServerOwnsWallet())
        if (const Model::PlayerPtr& account = Auth::AuthManager::Player())
            account->ConsumeCoins(data.GameRoomGroupInfo->HalfBetAmount());
    GameManager::StartTheGame(data);
}

// --- Turn adapter -------------------------------------------------------------------------

void NetworkLevelManager::SendResign() {
    SendEvent(RESIGN_CODE, std::monostate{});
}

bool NetworkLevelManager::OfferDraw(std::function<void(bool accepted)> answered) {
    if (!_gameStarted || _abandoned || DrawOfferOpen()) return false;
    _outgoingDrawOffer = true;
    _drawAnswered = std::move(answered);
    SendEvent(DRAW_OFFER_CODE, std::monostate{});
    return true;
}

bool NetworkLevelManager::AnswerDrawOffer(bool accept) {
    if (!_incomingDrawOffer) return false;
    _incomingDrawOffer = false;
    SendEvent(accept ? DRAW_ACCEPTED_CODE : DRAW_DECLINED_CODE, std::monostate{});
    // The answer is on its way first: the offering device ends its match drawn on it. A
    // move of the offering side that crossed the answer is then dropped there (over).
    if (accept && _gameHandler) _gameHandler->AgreeDraw();
    return true;
}

void NetworkLevelManager::HandleDrawAnswer(bool accepted) {
    if (!_outgoingDrawOffer) return;
    _outgoingDrawOffer = false;
    if (accepted && _gameHandler) _gameHandler->AgreeDraw();
    if (auto answered = std::exchange(_drawAnswered, nullptr)) answered(accepted);
}

void NetworkLevelManager::StartTurn(Handle<IPlayer>, std::function<void()> completed) {
    if (completed) completed();
}

void NetworkLevelManager::EndTurn(Handle<IPlayer> player, std::function<void()> completed) {
    _pendingTurnComplete = std::move(completed);
    _turnEndSince = Now();
    const PlayerGroup group = GetPlayerGroup(player);
    const std::int32_t actor = group.RealtimePlayer ? group.RealtimePlayer->ActorNumber : 0;
    SendEvent(TURN_END_REQUEST_CODE, actor);
}

// --- Timer ----------------------------------------------------------------------------------

bool NetworkLevelManager::Running() const {
    return _timer && _timer->Running();
}
float NetworkLevelManager::Duration() const {
    return _timer ? _timer->Duration() : 0;
}
void NetworkLevelManager::SetDuration(float seconds) {
    if (_timer) _timer->SetDuration(seconds);
}
float NetworkLevelManager::TimeLeft() const {
    return _timer ? _timer->TimeLeft() : 0;
}
void NetworkLevelManager::StartTimer() {
    if (_timer) _timer->StartTimer();
}
void NetworkLevelManager::StopTimer() {
    _opponentHeldSince = -1;
    if (_timer) _timer->StopTimer();
}
void NetworkLevelManager::ResetTimer() {
    _opponentHeldSince = -1;
    if (_timer) _timer->ResetTimer();
}

void NetworkLevelManager::TimerOnTick(float timeLeft) {
    const bool opponentsTurn =
        _opponentPlayer.GamePlayer && CurrentPlayer().GamePlayer == _opponentPlayer.GamePlayer;
    if (timeLeft <= OPPONENT_CLOCK_FLOOR && opponentsTurn) {
        // Only the opponent's device decides its time-out; here its clock stays just above 0.
        if (_timer) _timer->SetTimeLeft(_timer->TimeLeft() + Engine::Time::deltaTime());
        if (_opponentHeldSince < 0) _opponentHeldSince = Now();
    }
    _tick.Invoke(*this, timeLeft);
}

void NetworkLevelManager::TimerOnCompleted() {
    if (_myPlayer.GamePlayer && CurrentPlayer().GamePlayer == _myPlayer.GamePlayer)
        SendEvent(TIME_UP_REQUEST_CODE, std::monostate{});
}

// --- Nothing waits without end ------------------------------------------------------------

void NetworkLevelManager::Update() {
    if (!_initialized || _abandoned) return;
    if (!_gameStarted && Now() - _lastStartRequest >= START_REQUEST_REPEAT) {
        _lastStartRequest = Now();
        _realtime->RaiseEvent(GAME_START_REQUEST_CODE, std::monostate{});
    }
    WatchWaiting();
}

void NetworkLevelManager::WatchWaiting() {
    const double now = Now();
    const bool live = _gameHandler && _gameHandler->CurrentState() == GameHandlerState::Playing;
    if (!_gameStarted && now - _initTime > WAIT_LIMIT) {
        Abandon(MESSAGE_NOT_STARTED);
    } else if (live && _turnEndSince >= 0 && now - _turnEndSince > WAIT_LIMIT) {
        Abandon(MESSAGE_NO_ANSWER);
    } else if (live && _opponentHeldSince >= 0 && now - _opponentHeldSince > WAIT_LIMIT) {
        Abandon(MESSAGE_NO_ANSWER);
    }
}

void NetworkLevelManager::Abandon(const std::string& message) {
    if (_abandoned) return;
    _abandoned = true;
    _pendingTurnComplete = nullptr;
    Platform::LogWarning("The online match ends on this device: " + message);
    MatchAbandoned.Invoke(message);
}

}  // namespace Game
