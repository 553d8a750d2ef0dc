#include "match/base_player.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "tweens/animation_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "rules/corner_move_calculator.h"
#include "shell/flow/game_manager.h"

namespace Game {

namespace {

constexpr float PAUSE_BETWEEN_STEPS = 0.2f;
constexpr float PAUSE_BETWEEN_FLIGHTS = 0.2f;
constexpr float PAUSE_AFTER_MOVE = 0.3f;
constexpr float FLIGHT_SPEED_FACTOR = 3.0f;  // captured pieces fly faster, and higher
constexpr float FLIGHT_LIFT_FACTOR = 3.0f;

// Grows to 0.5 at the middle of a step and falls back to 0 at its end.
float Lift(float f) {
    return 0.5f - std::abs(0.5f - f);
}

Engine::Vec3 Lerp(Engine::Vec3 a, Engine::Vec3 b, float f) {
    return a + (b - a) * f;
}

float Distance(Engine::Vec3 a, Engine::Vec3 b) {
    const Engine::Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Tweens run on the persistent tween service, not on the player: if the player goes away
// in the middle of a move (its routine's frame is destroyed), this stops them too, so no
// tween goes on moving pieces for a player that no longer exists.
class TweenGroup {
public:
    TweenGroup() = default;
    TweenGroup(const TweenGroup&) = delete;
    TweenGroup& operator=(const TweenGroup&) = delete;
    ~TweenGroup() {
        for (const auto& tween : _tweens) AnimationManager::CancelRoutine(tween);
    }
    void Add(Engine::RoutineHandle tween) {
        std::erase_if(_tweens, [](const Engine::RoutineHandle& t) { return t.IsDone(); });
        _tweens.push_back(std::move(tween));
    }

private:
    std::vector<Engine::RoutineHandle> _tweens;
};

// One captured piece on its way to the tray.
struct Flight {
    Handle<IUnit> piece;
    Handle<Engine::SceneObject> holder;
    Engine::Vec3 from;
};

struct PendingFlight {
    std::size_t step;
    Engine::RoutineHandle tween;
    std::function<void()> land;
};

// What the flights of one move share with the routine that started them.
struct FlightState {
    std::vector<std::size_t> destroyMoveList;           // steps whose piece is still flying
    std::vector<Handle<Engine::SceneObject>> landedIn;  // slots filled during this move
};

Handle<Engine::SceneObject> FreeHolder(ICheckerBoard& board, ::UnitType type) {
    try {
        return board.GetFreeHolder(type);
    } catch (const std::exception& e) {
        Platform::LogWarning(std::string("No free tray slot for a captured piece: ") + e.what());
        return {};
    }
}

// Starts the piece's tween along one step, lifted in the middle; none for a step of no length.
Engine::RoutineHandle StartStep(Handle<IUnit> unit, const Move& m) {
    const float d =
        Distance(m.StartBox->SceneTransform().Position(), m.EndBox->SceneTransform().Position());
    if (d <= 0) return {};
    return AnimationManager::BasicMoveTowards(
        [unit, m](float f) {
            if (!unit || !m.StartBox || !m.EndBox) return;
            Engine::Vec3 p = Lerp(m.StartBox->SceneTransform().Position(),
                                  m.EndBox->SceneTransform().Position(), f);
            p.z -= Lift(f);
            unit->SceneTransform().SetPosition(p);
        },
        nullptr, BasePlayer::SPEED / d);
}

// Sends the piece captured by step `step` to a free tray slot; `landed` runs once it is
// parked. Returns the flight to wait for, or none when the piece landed at once (no distance
// to fly, or no slot).
std::optional<PendingFlight> LaunchFlight(const std::shared_ptr<FlightState>& state,
                                          const Handle<ICheckerBoard>& board, ::UnitType trayType,
                                          const Handle<IUnit>& captured, std::size_t step,
                                          const std::function<void()>& landed) {
    auto flight = std::make_shared<Flight>();
    flight->piece = captured;
    flight->holder = FreeHolder(*board, trayType);
    const Handle<IBox> from = captured->Box();
    flight->from = from ? from->SceneTransform().Position() : captured->SceneTransform().Position();

    // The board marks a slot as used only once a piece is parked in it, so a flight that
    // starts before the previous one has landed is handed the same slot; once that slot
    // fills, it heads for the next free one instead of stacking two pieces in one slot.
    auto retarget = [state, board, trayType](Flight& f) {
        if (!board) return;
        const bool taken = std::find(state->landedIn.begin(), state->landedIn.end(), f.holder) !=
                           state->landedIn.end();
        if (taken) f.holder = FreeHolder(*board, trayType);
    };
    auto land = [state, board, flight, retarget, step, landed] {
        retarget(*flight);
        if (board && flight->holder) {
            board->HoldTheUnitTo(flight->piece, flight->holder);
            state->landedIn.push_back(flight->holder);
        } else if (flight->piece && flight->piece->SceneNode()) {
            // No tray slot: take the piece off the board rather than leave it there.
            flight->piece->SceneNode()->SetActive(false);
        }
        std::erase(state->destroyMoveList, step);
        landed();
    };

    const float d =
        flight->holder ? Distance(flight->from, flight->holder->transform().Position()) : 0;
    state->destroyMoveList.push_back(step);
    if (d <= 0) {
        land();
        return std::nullopt;
    }
    auto tween = AnimationManager::BasicMoveTowards(
        [flight, retarget](float f) {
            retarget(*flight);
            if (!flight->piece || !flight->holder) return;
            Engine::Vec3 p = Lerp(flight->from, flight->holder->transform().Position(), f);
            p.z -= FLIGHT_LIFT_FACTOR * Lift(f);
            flight->piece->SceneTransform().SetPosition(p);
        },
        land, FLIGHT_SPEED_FACTOR * BasePlayer::SPEED / d);
    return PendingFlight{step, tween, land};
}

}  // namespace

void BasePlayer::Init(const InitParams& item) {
    if (_initialized) return;
    if (!item.TurnAdapter || !item.CheckerBoard)
        throw std::runtime_error("Compensatory Objects are missing!.");
    const ::Rule* rule = GameManager::SelectedRule();
    if (!rule) throw InvalidOperationError("There is no rule variant to play");
    _turnAdapter = item.TurnAdapter;
    _type = item.UnitType;
    _checkBoard = item.CheckerBoard;
    _name = item.Name;
    _avatarUrl = item.AvatarUrl;
    _rule = *rule;
    _moveCalculator = std::make_unique<CornerMoveCalculator>(_rule);
    OnInit();
    _initialized = true;
}

void BasePlayer::SetTimerUI(Handle<IProgressBar> timerUI) {
    if (timerUI) timerUI->SetUnitType(_type);
    _timerUI = timerUI;
}

void BasePlayer::SetTurn(bool isMine, std::function<void()> completed) {
    if (!_turnAdapter)
        throw InvalidOperationError("The player has no turn adapter: Init it first.");
    SetIsMyTurn(isMine);
    if (_timerUI) _timerUI->SetActive(isMine);
    // The adapter may call back after the player is gone (a scene left mid-delay): then
    // neither the player's reaction nor the handler's continuation runs.
    Handle<BasePlayer> self = SelfAs<BasePlayer>();
    if (isMine) {
        _turnAdapter->StartTurn(SelfAs<IPlayer>(), [self, completed = std::move(completed)] {
            if (!self) return;
            self->TurnStarted();
            if (completed) completed();
        });
    } else {
        _turnAdapter->EndTurn(SelfAs<IPlayer>(), [self, completed = std::move(completed)] {
            if (!self) return;
            self->TurnEnded();
            if (completed) completed();
        });
    }
}

void BasePlayer::Update() {
    if (!_timerUI || !_timerUI->Active() || !_gameHandler) return;
    const float elapsed = _gameHandler->TurnElapsedTime();
    if (elapsed >= 0) _timerUI->SetValue(_gameHandler->TurnTime() - elapsed);
}

MoveTaskPtr BasePlayer::RequestForMove(MoveRequestPtr request) {
    if (!_gameHandler) return nullptr;
    MoveTaskPtr task = _gameHandler->RequestForMove(SelfAs<IPlayer>(), request);
    if (task) _onPlayerRequestAcceptedToMove.Invoke(SelfAs<IPlayer>(), request);
    return task;
}

bool BasePlayer::PlayRequest(MoveRequestPtr request) {
    const MoveTaskPtr task = RequestForMove(request);
    if (!task) return false;
    MakeMoves(request->Unit, task->Moves, [task] { task->MarkAsComplete(); });
    return true;
}

void BasePlayer::ApplyMove(const MoveInfo& info) {
    auto request = std::make_shared<MoveRequest>();
    request->Unit = info.Unit;
    request->Moves = info.Moves;
    PlayRequest(request);
}

void BasePlayer::MakeMoves(Handle<IUnit> unit, std::vector<Move> moves,
                           std::function<void()> completed) {
    Engine::RoutineHandle routine =
        StartRoutine(MakeMovesEnumerator(std::move(unit), std::move(moves), completed));
    if (!routine && completed) {
        // An inactive player cannot animate; the move still has to be applied, or the match
        // would wait for it forever.
        Platform::LogWarning("The move could not be animated; it is applied at once");
        completed();
    }
}

Engine::Routine BasePlayer::MakeMovesEnumerator(Handle<IUnit> unit, std::vector<Move> moves,
                                                std::function<void()> onComplete) {
    const std::vector<Move> list = std::move(moves);
    TweenGroup tweens;

    // The piece travels the whole sequence first; captured pieces stay on their squares.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Move m = list[i];
        if (!m.StartBox || !m.EndBox) break;  // the board is being torn down
        if (Engine::RoutineHandle tween = StartStep(unit, m)) {
            tweens.Add(tween);
            co_await Engine::WaitFor(tween);
        }
        if (i + 1 < list.size()) co_await Engine::Seconds(PAUSE_BETWEEN_STEPS);
    }

    // Then the captured pieces leave one after another, all in flight together when the
    // flights are long enough.
    const ::UnitType trayType = _type == ::UnitType::Black ? ::UnitType::White : ::UnitType::Black;
    auto state = std::make_shared<FlightState>();
    const Handle<BasePlayer> self = SelfAs<BasePlayer>();
    const Handle<ICheckerBoard> board = _checkBoard;
    const std::function<void()> countKill = [self] {
        if (!self) return;
        self->_kills += 1;
        if (self->_timerUI) self->_timerUI->SetKill(self->_kills);
    };
    std::vector<PendingFlight> flights;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Handle<IUnit> captured = list[i].DestroyableUnit;
        if (!captured) continue;
        co_await Engine::Seconds(PAUSE_BETWEEN_FLIGHTS);
        if (!board) break;
        if (std::optional<PendingFlight> pending =
                LaunchFlight(state, board, trayType, captured, i, countKill)) {
            tweens.Add(pending->tween);
            flights.push_back(std::move(*pending));
        }
    }

    // Wait until every captured piece has landed. Waiting on the flights themselves (not
    // polling the list) resumes in the very frame the last one lands.
    for (const PendingFlight& pending : flights) {
        co_await Engine::WaitFor(pending.tween);
        const auto& list = state->destroyMoveList;
        // A flight stopped from outside never lands by itself; park its piece now.
        if (std::find(list.begin(), list.end(), pending.step) != list.end()) pending.land();
    }
    co_await Engine::Seconds(PAUSE_AFTER_MOVE);
    if (onComplete) onComplete();
}

}  // namespace Game
