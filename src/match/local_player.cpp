#include "match/local_player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "sound/audio_manager.h"
#include "match/board_conversions.h"
#include "match/move_utils.h"
#include "platform/engine/runtime.h"
#include "platform/services/log.h"

namespace Game {

namespace {

template <class T>
bool Contains(const std::vector<Handle<T>>& list, const Handle<T>& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void AddOnce(std::vector<Handle<IBox>>& list, const Handle<IBox>& box) {
    if (box && !Contains(list, box)) list.push_back(box);
}

}  // namespace

void Player::TurnStarted() {
    _currentMoveInfos.clear();
    _requestedThisTurn = false;
    const Handle<ICheckerBoard> board = CheckBoard();
    if (board && MoveCalculator()) {
        BoardData model = ExtensionFunctions::ToBoardData(*board);
        ScopedBoard lent(*MoveCalculator(), model);
        _currentMoveInfos =
            ExtensionFunctions::FromMoveInfoData(*board, MoveCalculator()->GetMoves(Type()));
    }
    StartListenUnitsForClick();
    if (board && MustCapture()) {
        const Handle<Player> self = SelfAs<Player>();
        for (const Handle<IBox>& box : board->BoxesEnumerable()) {
            if (!box) continue;
            const EventToken token = box->Clicked().Add([self](Handle<IBox> tapped) {
                if (self) self->BoxOnClickedWhileCapturing(tapped);
            });
            _hintListeners.emplace_back(box, token);
        }
    }
}

bool Player::MustCapture() const {
    for (const auto& infos : _currentMoveInfos)
        for (const MoveInfo& info : infos)
            if (!info.Moves.empty() && info.Moves.front().IsCut()) return true;
    return false;
}

void Player::BoxOnClickedWhileCapturing(Handle<IBox> box) {
    // (MovedInThisTurn stays set from the first move on; this turn's own flag says more.)
    if (!box || _requestedThisTurn || Contains(_targetedBoxes, box)) return;
    // A tap on one of its own pieces is the piece's to answer (UnitOnClicked).
    if (const Handle<IUnit> unit = box->Unit())
        if (unit->UnitType() == Type()) return;
    HintMustCapture();
}

void Player::HintMustCapture() {
    Hint.Invoke(MUST_CAPTURE_HINT);
    if (_shake) return;  // already shaking
    std::vector<std::pair<Handle<IUnit>, Engine::Vec3>> units;
    for (const auto& infos : _currentMoveInfos)
        if (!infos.empty() && infos.front().Unit && !infos.front().Moves.empty() &&
            infos.front().Moves.front().IsCut())
            units.emplace_back(infos.front().Unit,
                               infos.front().Unit->SceneTransform().localPosition);
    if (units.empty()) return;
    _shaking = units;
    _shake = StartRoutine(Shake(std::move(units)));
}

Engine::Routine Player::Shake(std::vector<std::pair<Handle<IUnit>, Engine::Vec3>> units) {
    const double start = Engine::Time::time();
    for (;;) {
        const float t = float(Engine::Time::time() - start);
        if (t >= SHAKE_SECONDS) break;
        // A few quick swings that die away, a tenth of a square wide at first.
        const float swing = std::sin(t * 50.0f) * (1.0f - t / SHAKE_SECONDS) * 0.1f;
        for (const auto& [unit, at] : units)
            if (unit) {
                Engine::Vec3 position = at;
                position.x += swing * unit->Size().x;
                unit->SceneTransform().localPosition = position;
            }
        co_await Engine::NextFrame();
    }
    StopShake();
}

void Player::StopShake() {
    for (const auto& [unit, at] : _shaking)
        if (unit) unit->SceneTransform().localPosition = at;
    _shaking.clear();
    if (_shake) _shake.Stop();
    _shake = {};
}

void Player::StopListenBoxesForHint() {
    for (const auto& [box, token] : _hintListeners)
        if (box) box->Clicked().Remove(token);
    _hintListeners.clear();
}

void Player::TurnEnded() {
    StopShake();
    StopListenBoxesForHint();
    _currentMoveInfos.clear();
    SetSelectedUnit({});
    if (!MovedInThisTurn()) StopListenUnitsForClick();
}

void Player::OnDestroy() {
    StopListenBoxesForHint();
    ClearHighlightsAndTargets();
    StopListenUnitsForClick();
}

void Player::UnitOnClicked(Handle<IUnit> unit) {
    // Nobody's turn (the match is over) or the other player's: a tap changes nothing.
    if (const Handle<IGameHandler> handler = GameHandler())
        if (handler->CurrentPlayer() != SelfAs<IPlayer>()) return;
    SetSelectedUnit(unit);
    const bool canMove = std::any_of(
        _currentMoveInfos.begin(), _currentMoveInfos.end(),
        [&](const auto& infos) { return !infos.empty() && infos.front().Unit == unit; });
    if (!canMove && !_requestedThisTurn && MustCapture()) HintMustCapture();
}

void Player::ClearHighlightsAndTargets() {
    for (const auto& box : _highlightedBoxes)
        if (box) box->SetHighlighted(false);
    _highlightedBoxes.clear();
    for (const auto& [box, token] : _targetListeners)
        if (box) box->Clicked().Remove(token);
    _targetListeners.clear();
    _targetedBoxes.clear();
}

void Player::SetSelectedUnit(Handle<IUnit> value) {
    if (value == _selectedUnit) return;
    ClearHighlightsAndTargets();
    if (value) {
        std::vector<const MoveInfo*> alternatives;
        for (const auto& infos : _currentMoveInfos)
            for (const MoveInfo& info : infos)
                if (info.Unit == value) alternatives.push_back(&info);
        Platform::Log("Move Info Count:" + std::to_string(alternatives.size()));
        if (!alternatives.empty())
            if (auto audio = AudioManager::Instance()) audio->PlayPieceSelectingSound();

        const Handle<ICheckerBoard> board = CheckBoard();
        for (const MoveInfo* info : alternatives) {
            for (const Move& step : info->Moves) {
                AddOnce(_highlightedBoxes, step.StartBox);
                if (board)
                    for (const auto& middle : MoveUtils::GetMiddleBoxes(step, *board))
                        AddOnce(_highlightedBoxes, middle);
                AddOnce(_highlightedBoxes, step.EndBox);
            }
            if (!info->Moves.empty()) AddOnce(_targetedBoxes, info->Moves.back().EndBox);
        }
        const Handle<IBox> origin = value->Box();
        for (const auto& box : _highlightedBoxes) {
            box->SetHighlightStyle(Contains(_targetedBoxes, box) ? HighlightStyle::Target
                                   : box == origin               ? HighlightStyle::Origin
                                                                 : HighlightStyle::Path);
            box->SetHighlighted(true);
        }

        const Handle<Player> self = SelfAs<Player>();
        for (const auto& box : _targetedBoxes) {
            const EventToken token = box->Clicked().Add([self](Handle<IBox> tapped) {
                if (self) self->HighlightedBoxOnClicked(tapped);
            });
            _targetListeners.emplace_back(box, token);
        }
    }
    _selectedUnit = value;
}

void Player::HighlightedBoxOnClicked(Handle<IBox> box) {
    if (!_selectedUnit || !box) return;
    std::vector<const MoveInfo*> candidates;
    for (const auto& infos : _currentMoveInfos) {
        if (infos.empty() || infos.front().Unit != _selectedUnit) continue;
        for (const MoveInfo& info : infos)
            if (!info.Moves.empty() && info.Moves.back().EndBox == box) candidates.push_back(&info);
    }
    if (candidates.empty()) return;
    // Two alternatives ending on the same square: the one with more captures wins.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const MoveInfo* a, const MoveInfo* b) { return a->Moves.size() > b->Moves.size(); });

    auto request = std::make_shared<MoveRequest>();
    request->Unit = _selectedUnit;
    request->Moves = candidates.front()->Moves;
    MoveTaskPtr task = RequestForMove(request);
    if (!task) return;  // selection, highlights and targets stay

    const Handle<IUnit> unit = _selectedUnit;
    _requestedThisTurn = true;
    StopShake();  // the piece must leave from where it stands
    StopListenBoxesForHint();
    SetSelectedUnit({});
    StopListenUnitsForClick();
    SetMovedInThisTurn(true);
    MakeMoves(unit, task->Moves, [task] { task->MarkAsComplete(); });
}

void Player::StartListenUnitsForClick() {
    const UnitFinder finder = ActiveUnits();
    if (!finder) return;
    const Handle<Player> self = SelfAs<Player>();
    for (const Handle<IUnit>& unit : finder()) {
        if (!unit) continue;
        const bool listening = std::any_of(_unitListeners.begin(), _unitListeners.end(),
                                           [&](const auto& entry) { return entry.first == unit; });
        if (listening) continue;
        const EventToken token = unit->Clicked().Add([self](Handle<IUnit> tapped) {
            if (self) self->UnitOnClicked(tapped);
        });
        _unitListeners.emplace_back(unit, token);
    }
}

void Player::StopListenUnitsForClick() {
    // Every piece listened to, not only those still in play: a piece captured while listened
    // to must not answer taps from the tray.
    for (const auto& [unit, token] : _unitListeners)
        if (unit) unit->Clicked().Remove(token);
    _unitListeners.clear();
}

}  // namespace Game
