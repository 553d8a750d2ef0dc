#include "match/game_handler.h"

#include <algorithm>
#include <string>
#include <utility>

#include "match/board_conversions.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "rules/start_position.h"

namespace Game {

template <class Step>
std::function<void()> GameHandler::Later(Step step) {
    auto done = std::make_shared<bool>(false);
    return [self = SelfAs<GameHandler>(), done, step = std::move(step)]() mutable {
        if (*done || !self) return;
        *done = true;
        step(*self);
    };
}

// --- Properties -----------------------------------------------------------------------

Handle<IPlayer> GameHandler::CurrentPlayer() const {
    return _currentTurnState == TurnState::Playing ? _currentOrLastActivePlayer : Handle<IPlayer>();
}

float GameHandler::TurnElapsedTime() const {
    if (_currentTurnState != TurnState::Playing || !_timer) return -1;
    return _timer->Duration() - _timer->TimeLeft();
}

void GameHandler::SetTurnTime(float seconds) {
    if (_currentState != GameHandlerState::None)
        throw InvalidOperationError("Cannot be Change the time after start the game");
    _turnTime = seconds;
}

VecInt GameHandler::BoardSize() const {
    return _board ? _board->BoardSize() : VecInt{};
}

bool GameHandler::IsLive() const {
    return _currentState != GameHandlerState::Stopped && _currentState != GameHandlerState::Over;
}

Handle<IPlayer> GameHandler::GetOther(const Handle<IPlayer>& player) const {
    return player && player == _whitePlayer ? _blackPlayer : _whitePlayer;
}

Handle<IUnit> GameHandler::GetUnitById(const std::string& id) const {
    for (const Handle<IUnit>& unit : _allUnitList)
        if (unit && unit->Id() == id) return unit;
    return {};
}

// --- Set-up -----------------------------------------------------------------------------

void GameHandler::Init(const InitParams& item) {
    if (_initialized) return;
    if (!item.Board) throw NullReferenceError("Value cannot be null: Board");
    if (!item.WhitePlayer) throw NullReferenceError("Value cannot be null: WhitePlayer");
    if (!item.BlackPlayer) throw NullReferenceError("Value cannot be null: BlackPlayer");
    if (!item.Timer) throw NullReferenceError("Value cannot be null: Timer");
    if (!item.UnitTemplate) throw NullReferenceError("Value cannot be null: UnitTemplate");

    _unitTemplate = item.UnitTemplate;
    SetTurnTime(item.TurnTime);
    _timer = item.Timer;
    _timer->SetDuration(_turnTime);
    _board = item.Board;

    _rule = std::make_unique<::Rule>(item.Rule);
    _moveCalculator = std::make_unique<CornerMoveCalculator>(*_rule);

    _whitePlayer = item.WhitePlayer;
    _blackPlayer = item.BlackPlayer;
    const Handle<GameHandler> self = SelfAs<GameHandler>();
    auto finder = [self](::UnitType type) -> UnitFinder {
        return [self, type] {
            std::vector<Handle<IUnit>> found;
            if (!self) return found;
            for (const Handle<IUnit>& unit : self->_activeUnitList)
                if (unit && unit->UnitType() == type) found.push_back(unit);
            return found;
        };
    };
    _whitePlayer->SetGameHandler(self);
    _blackPlayer->SetGameHandler(self);
    _whitePlayer->SetActiveUnits(finder(::UnitType::White));
    _blackPlayer->SetActiveUnits(finder(::UnitType::Black));

    _firstToMove = item.StartBoard ? item.FirstToMove : ::UnitType::Black;
    CreateUnits(*_rule, item.StartBoard);
    _allUnitList = _activeUnitList;
    _history = PositionHistory(_rule->Draw());
    _initialized = true;
}

void GameHandler::CreateUnits(const ::Rule& rule, const std::optional<BoardData>& startBoard) {
    const VecInt size = _board->BoardSize();
    const Array2D<Handle<IBox>> boxes = _board->Boxes();
    std::vector<StartPiece> pieces;
    std::vector<bool> kings;
    if (startBoard) {
        if (startBoard->BoardSize() != size)
            throw InvalidOperationError("The start position is not of the board's size.");
        for (const BoxData& box : startBoard->BoxEnumerable()) {
            if (!box.Unit) continue;
            const VecInt c = box.Coordinate;
            pieces.push_back(
                {c, box.Unit->UnitType, std::to_string(c.x) + "," + std::to_string(c.y)});
            kings.push_back(box.Unit->Crowned);
        }
    } else {
        pieces = StartPosition(size.x, rule.PawnInitialRowCount(), rule.IsBlackCorners());
        kings.assign(pieces.size(), false);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const StartPiece& piece = pieces[i];
        const Handle<IBox> box = boxes(piece.Coordinate.x, piece.Coordinate.y);
        if (!box) throw InvalidOperationError("A square of the board view is gone.");
        const Handle<IUnit> unit = _unitTemplate->CreateUnit(piece.Id);
        if (!unit) throw InvalidOperationError("The piece template made no piece.");
        unit->SceneTransform().SetPosition(box->SceneTransform().Position());
        unit->SetUnitType(piece.UnitType);
        unit->SetBox(box);
        box->SetUnit(unit);
        if (kings[i]) unit->SetCrown(nullptr);
        if (piece.UnitType == ::UnitType::Black)
            Platform::Log("x:" + std::to_string(piece.Coordinate.x) +
                          " y:" + std::to_string(piece.Coordinate.y));
        _activeUnitList.push_back(unit);
    }
}

// --- Turns ------------------------------------------------------------------------------

void GameHandler::StartTheGame() {
    if (!_initialized)
        throw InvalidOperationError("This Should be Initialized before Call this Method.");
    if (_currentState != GameHandlerState::None)
        throw InvalidOperationError("Game is Already Started.");
    // The history starts from the board as the match starts (a test may have arranged it).
    RecordPosition(_firstToMove);
    _currentTurnState = TurnState::Playing;
    StartTurnToPlayer(_firstToMove == ::UnitType::White ? _whitePlayer : _blackPlayer, nullptr);
    // A turn time of zero can end the match inside the first turn's start.
    if (_currentState == GameHandlerState::None) _currentState = GameHandlerState::Playing;
}

void GameHandler::StopTheGame() {
    _currentState = GameHandlerState::Stopped;
}

bool GameHandler::Resign(const Handle<IPlayer>& player) {
    if (_currentState != GameHandlerState::Playing) return false;
    if (!player || (player != _whitePlayer && player != _blackPlayer)) return false;
    OverTheGame(GetOther(player), GameOverReason::Resigned);
    return true;
}

bool GameHandler::AgreeDraw() {
    if (_currentState != GameHandlerState::Playing) return false;
    OverTheGame({}, GameOverReason::DrawAgreed);
    return true;
}

DrawReason GameHandler::RecordPosition(::UnitType toMove) {
    if (!_board) return DrawReason::None;
    try {
        const DrawPosition position =
            DrawPosition::Of(ExtensionFunctions::ToBoardData(*_board), toMove);
        if (_history.Size() == 0)
            _history.Reset(position);
        else
            _history.Push(position);
    } catch (const InvalidOperationError& e) {
        Platform::LogWarning(std::string("The board view cannot be read: ") + e.what());
        return DrawReason::None;
    }
    return _history.Draw();
}

void GameHandler::StartTurnToPlayer(Handle<IPlayer> player, std::function<void()> completed) {
    ++_turnSerial;
    _moveAccepted = false;
    if (_timer) _timer->ResetTimer();
    _currentOrLastActivePlayer = player;
    if (!player) return;
    const unsigned long turn = _turnSerial;
    auto taken = [player, completed, turn](GameHandler& self) {
        if (!self.IsLive() || self._turnSerial != turn) return;
        // The clock runs only once the player has taken the turn, and not at all when its
        // move was already accepted before that.
        if (!self._moveAccepted) {
            self.AttachTimer();
            if (self._timer) self._timer->StartTimer();
        }
        if (completed) completed();
        self._turnStart.Invoke(player);
    };
    player->SetTurn(true, Later(std::move(taken)));
}

void GameHandler::EndTurnToPlayer(Handle<IPlayer> player, std::function<void()> completed) {
    _turnEnd.Invoke(player);
    if (player) player->SetTurn(false, std::move(completed));
}

std::optional<std::vector<MoveInfo>> GameHandler::LegalMoves(::UnitType side) {
    if (!_board || !_moveCalculator) return std::nullopt;
    try {
        BoardData model = ExtensionFunctions::ToBoardData(*_board);
        ScopedBoard lent(*_moveCalculator, model);
        MoveInfoLists found = _moveCalculator->GetMoves(side);
        std::vector<MoveInfo> legal;
        for (std::vector<MoveInfo>& alternatives :
             ExtensionFunctions::FromMoveInfoData(*_board, found))
            for (MoveInfo& info : alternatives) legal.push_back(std::move(info));
        return legal;
    } catch (const InvalidOperationError& e) {
        Platform::LogWarning(std::string("The board view cannot be read: ") + e.what());
        return std::nullopt;
    }
}

MoveTaskPtr GameHandler::RequestForMove(Handle<IPlayer> player, MoveRequestPtr request) {
    if (_currentState != GameHandlerState::Playing) return nullptr;
    if (!player || player != CurrentPlayer() || !request) return nullptr;
    if (_moveAccepted) {
        // Players send one request per turn; a second one (a remote device's stray move)
        // would otherwise be played on top of the first.
        Platform::LogWarning("A move request arrived after this turn's move was accepted; refused");
        return nullptr;
    }

    const std::optional<std::vector<MoveInfo>> legal = LegalMoves(player->Type());
    if (!legal) return nullptr;
    const bool accepted =
        request->Unit && std::any_of(legal->begin(), legal->end(), [&](const MoveInfo& info) {
            return info.Unit == request->Unit && info.Moves == request->Moves;
        });

    // Only an accepted move stops the clock: a refused request (a stray or hostile one from a
    // remote device) must not freeze the turn's countdown.
    if (!accepted) return nullptr;
    DetachTimer();
    if (_timer) _timer->StopTimer();

    _moveAccepted = true;
    _snapshots.push_back(TakeSnapshot(player, request->Moves));
    std::vector<VecInt> path;
    bool capture = false;
    for (const Move& step : request->Moves) {
        if (path.empty() && step.StartBox) path.push_back(step.StartBox->Coordinate());
        if (step.EndBox) path.push_back(step.EndBox->Coordinate());
        capture = capture || step.IsCut();
    }
    _moveTexts.push_back(_rule->MoveText(path, capture));
    const unsigned long turn = _turnSerial;
    const Handle<IUnit> unit = request->Unit;
    std::vector<Move> moves = request->Moves;
    auto apply = [player, unit, moves, turn](GameHandler& self) {
        if (self._turnSerial == turn) self.ApplyMove(player, unit, moves);
    };
    // Later() also makes a second MarkAsComplete of the same task a no-op.
    return std::make_shared<MoveTask>(moves, Later(std::move(apply)));
}

void GameHandler::ApplyMove(Handle<IPlayer> player, Handle<IUnit> unit,
                            const std::vector<Move>& moves) {
    if (!moves.empty() && _rule) {
        if (!_squares) _squares = std::make_unique<Search::Variant>(*_rule);
        auto number = [this](const Handle<IBox>& box) {
            const int square = box ? _squares->SquareAt(box->Coordinate()) : -1;
            return std::to_string(square < 0 ? 0 : _squares->Number(square));
        };
        std::string text = number(moves.front().StartBox);
        if (!moves.front().IsCut()) {
            text += '-';
            text += number(moves.back().EndBox);
        } else {
            for (const Move& step : moves) {
                text += 'x';
                text += number(step.EndBox);
            }
        }
        _playedMoves.push_back(std::move(text));
    }
    // Captured pieces leave play together, after the whole move; they stay in _allUnitList.
    for (const Move& move : moves) {
        if (!move.IsCut()) continue;
        const Handle<IUnit> captured = move.DestroyableUnit;
        if (const Handle<IBox> box = captured->Box()) box->SetUnit({});
        std::erase(_activeUnitList, captured);
    }

    bool crown = false;
    if (unit && !moves.empty()) {
        if (const Handle<IBox> from = unit->Box()) from->SetUnit({});
        const Handle<IBox> to = moves.back().EndBox;
        unit->SetBox(to);
        if (to) {
            to->SetUnit(unit);
            // Only the last square counts: crossing the row mid-capture crowns nobody.
            crown = to->Coordinate().y == PromotionRow(unit->UnitType(), BoardSize().y);
        }
    }
    if (crown) {
        unit->SetCrown(Later(
            [player](GameHandler& self) { self.CompleteThisPlayerTurnOrGameAndGoNext(player); }));
    } else {
        CompleteThisPlayerTurnOrGameAndGoNext(player);
    }
}

void GameHandler::CompleteThisPlayerTurnOrGameAndGoNext(Handle<IPlayer> player) {
    if (!IsLive()) return;  // stopped while the move was being played
    const Handle<IPlayer> next = player == _whitePlayer ? _blackPlayer : _whitePlayer;
    if (!next) return;
    const std::optional<std::vector<MoveInfo>> legal = LegalMoves(next->Type());
    if (!legal) return;
    if (legal->empty()) {
        // The mover wins, whether the other side has no pieces left or cannot move them.
        OverTheGame(player, GameOverReason::End);
        return;
    }
    switch (RecordPosition(next->Type())) {
        case DrawReason::Repetition:
            OverTheGame({}, GameOverReason::DrawRepetition);
            return;
        case DrawReason::MoveRule:
            OverTheGame({}, GameOverReason::DrawMoveRule);
            return;
        case DrawReason::None:
            break;
    }
    EndTurnToPlayer(player, Later([next](GameHandler& self) {
                        if (self.IsLive()) self.StartTurnToPlayer(next, nullptr);
                    }));
}

// --- Takebacks -----------------------------------------------------------------------

GameHandler::Snapshot GameHandler::TakeSnapshot(const Handle<IPlayer>& mover,
                                                const std::vector<Move>& moves) const {
    Snapshot snapshot;
    snapshot.mover = mover;
    snapshot.active = _activeUnitList;
    snapshot.historySize = _history.Size();
    if (!moves.empty()) snapshot.moveBoxes = {moves.front().StartBox, moves.back().EndBox};
    for (const Handle<IUnit>& unit : _allUnitList) {
        if (!unit) continue;
        const bool inPlay = std::find(_activeUnitList.begin(), _activeUnitList.end(), unit) !=
                            _activeUnitList.end();
        snapshot.pieces.push_back(
            {unit, inPlay ? unit->Box() : Handle<IBox>(), unit->Crowned(), unit->Size()});
    }
    return snapshot;
}

void GameHandler::RestoreSnapshot(const Snapshot& snapshot) {
    for (const Handle<IBox>& box : _board->BoxesEnumerable())
        if (box) box->SetUnit({});
    for (const PieceState& piece : snapshot.pieces) {
        if (!piece.unit || !piece.box) continue;  // still in its tray
        const bool wasCaptured = std::find(_activeUnitList.begin(), _activeUnitList.end(),
                                           piece.unit) == _activeUnitList.end();
        if (wasCaptured) {
            _board->ReturnFromTray(piece.unit);
            if (const Handle<Engine::SceneObject> node = piece.unit->SceneNode())
                node->SetActive(true);  // a piece that found no tray slot was hidden
        }
        piece.unit->SetBox(piece.box);
        piece.box->SetUnit(piece.unit);
        piece.unit->SceneTransform().SetPosition(piece.box->SceneTransform().Position());
        piece.unit->SetSize(piece.size);
        piece.unit->SetCrowned(piece.crowned);
    }
    _activeUnitList = snapshot.active;
    while (_history.Size() > snapshot.historySize) _history.Pop();
}

bool GameHandler::TakeBack(const Handle<IPlayer>& player) {
    if (_currentState != GameHandlerState::Playing || !player || player != CurrentPlayer() ||
        _moveAccepted || !_board)
        return false;
    auto last = std::find_if(_snapshots.rbegin(), _snapshots.rend(),
                             [&](const Snapshot& each) { return each.mover == player; });
    if (last == _snapshots.rend()) return false;
    const std::size_t keep = std::size_t(std::distance(last, _snapshots.rend())) - 1;
    DetachTimer();
    if (_timer) _timer->StopTimer();
    RestoreSnapshot(_snapshots[keep]);
    _snapshots.resize(keep);
    _moveTexts.resize(keep);
    _playedMoves.resize(std::min(_playedMoves.size(), keep));
    // No move is taken until the turn has been handed back, and the old turn's callbacks
    // are void from here on.
    _moveAccepted = true;
    ++_turnSerial;
    _takenBack.Invoke();
    EndTurnToPlayer(player, Later([player](GameHandler& self) {
                        if (self.IsLive()) self.StartTurnToPlayer(player, nullptr);
                    }));
    return true;
}

std::vector<Handle<IBox>> GameHandler::LastMoveBoxes() const {
    return _snapshots.empty() ? std::vector<Handle<IBox>>{} : _snapshots.back().moveBoxes;
}

// --- Timer and end of the match ---------------------------------------------------------

void GameHandler::AttachTimer() {
    if (!_timer || _timerToken != 0) return;
    _timerToken = _timer->Completed().Add(
        [self = SelfAs<GameHandler>()](ITimer& sender, const EventArgs& args) {
            if (self) self->TimerOnCompleted(sender, args);
        });
}

void GameHandler::DetachTimer() {
    if (_timer && _timerToken != 0) _timer->Completed().Remove(_timerToken);
    _timerToken = 0;
}

void GameHandler::TimerOnCompleted(ITimer&, const EventArgs&) {
    if (!IsLive()) return;  // a stopped match has no result
    // The player who ran out of time loses.
    OverTheGame(GetOther(CurrentPlayer()), GameOverReason::TimeUp);
}

void GameHandler::OverTheGame(Handle<IPlayer> player, GameOverReason reason) {
    // A resignation or an agreed draw comes mid-turn, with the clock running.
    if (reason == GameOverReason::Resigned || reason == GameOverReason::DrawAgreed) {
        DetachTimer();
        if (_timer) _timer->StopTimer();
    }
    _currentTurnState = TurnState::None;
    _currentState = GameHandlerState::Over;
    _gameOver.Invoke(GameHandlerGameOverResult{player, reason});
}

void GameHandler::OnDestroy() {
    DetachTimer();
}

}  // namespace Game
