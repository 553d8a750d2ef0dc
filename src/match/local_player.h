#pragma once
// The player for a person on this device: taps on the board become one move request a turn.
#include <string>
#include <utility>
#include <vector>

#include "match/base_player.h"
#include "match/i_box.h"
#include "match/i_unit.h"
#include "match/move.h"
#include "platform/engine/routine.h"
#include "shell/event.h"

namespace Game {

// Turns taps into moves. At the start of its turn it computes the side's legal moves and
// listens to taps on its pieces; a tap on one selects it and lights up every square its
// alternatives pass through (start, jumped-over, landing squares), and the final squares
// become tap targets. A tap on a target requests that whole alternative (the longer one
// when two end on the same square); once accepted, the player stops listening and animates
// the move. It never changes the position itself: the game handler does, after the
// animation. In games against a friend both sides are Players and only the one whose turn
// it is listens.
//
// The squares a capture only passes through are marked fainter than its final squares. When
// a capture is compulsory, a tap on a piece that may not move or on a square that is no
// target is not silent: Hint fires with MUST_CAPTURE_HINT and the pieces that must capture
// shake briefly.
class Player : public BasePlayer {
public:
    static constexpr const char* MUST_CAPTURE_HINT = "You must capture";
    static constexpr float SHAKE_SECONDS = 0.35f;

    // A short message for the player (the match screen shows it for a moment).
    Event<const std::string&> Hint;

    Handle<IUnit> SelectedUnit() const { return _selectedUnit; }
    // Selecting the selected piece again changes nothing; otherwise the old highlights and
    // targets go and the new piece's come (with the selection sound when it can move).
    void SetSelectedUnit(Handle<IUnit> value);

    // A local player's moves come only from taps.
    bool RequestToMove(MoveRequestPtr) override { return false; }

    // Tap handlers: a tap on one of its pieces; a tap on a target square.
    void UnitOnClicked(Handle<IUnit> unit);
    void HighlightedBoxOnClicked(Handle<IBox> box);

    // Listen / stop listening to taps on its pieces in play. Listening twice to one piece
    // is avoided; stopping removes every piece listener this player has added.
    void StartListenUnitsForClick();
    void StopListenUnitsForClick();

    const std::vector<Handle<IBox>>& HighlightedBoxes() const { return _highlightedBoxes; }
    const std::vector<Handle<IBox>>& TargetedBoxes() const { return _targetedBoxes; }
    // The legal-move list of the current turn, one array per piece; empty between turns.
    const std::vector<std::vector<MoveInfo>>& CurrentMoveInfos() const { return _currentMoveInfos; }

protected:
    void TurnStarted() override;
    void TurnEnded() override;
    void OnDestroy() override;

private:
    void ClearHighlightsAndTargets();
    // Whether this turn's legal moves are captures.
    bool MustCapture() const;
    // A tap on a square while a capture is compulsory (targets and own pieces aside).
    void BoxOnClickedWhileCapturing(Handle<IBox> box);
    void StopListenBoxesForHint();
    void HintMustCapture();
    Engine::Routine Shake(std::vector<std::pair<Handle<IUnit>, Engine::Vec3>> units);
    void StopShake();

    Handle<IUnit> _selectedUnit;
    std::vector<Handle<IBox>> _highlightedBoxes;
    std::vector<Handle<IBox>> _targetedBoxes;
    std::vector<std::vector<MoveInfo>> _currentMoveInfos;
    std::vector<std::pair<Handle<IUnit>, EventToken>> _unitListeners;
    std::vector<std::pair<Handle<IBox>, EventToken>> _targetListeners;
    std::vector<std::pair<Handle<IBox>, EventToken>> _hintListeners;
    // The pieces shaking now and where they stand, to put them back when it is cut short.
    std::vector<std::pair<Handle<IUnit>, Engine::Vec3>> _shaking;
    Engine::RoutineHandle _shake;
    bool _requestedThisTurn = false;  // a move of this turn was accepted
};

}  // namespace Game
