#pragma once
// The computer opponent.
#include <utility>

#include "match/ai_move_chooser.h"
#include "match/base_player.h"
#include "match/move.h"
#include "rules/board_data.h"

namespace Game {

// Plays the computer's side in games against the computer, also when it stands in for an
// opponent that an online search did not find. When its turn starts it "thinks" for a
// random moment (DelayMoveTimeBound), then reads the board view into a fresh model, lets
// AIMoveChooser pick one legal move and plays it like every player: a request to the game
// handler, the move animation, then the task's completion. The delayed call is not
// cancelled when the turn ends early: the game handler then refuses the request and
// nothing happens.
class AIPlayer : public BasePlayer {
public:
    // (minimum, maximum) seconds of thinking, both included.
    using DelayBound = std::pair<float, float>;

    DelayBound DelayMoveTimeBound() const { return _delayMoveTimeBound; }
    void SetDelayMoveTimeBound(DelayBound bound) { _delayMoveTimeBound = bound; }

    // Decides and plays one move now. Nothing is played when the side has no legal move,
    // when the board view is gone, or when the game handler refuses the request.
    void MakeMove();
    // Requests this move; once accepted, animates it and then completes its task.
    using BasePlayer::ApplyMove;
    // The computer's moves come only from itself.
    bool RequestToMove(MoveRequestPtr) override { return false; }

    // The rule that chose the last move (None before the first decision); for diagnostics.
    AIChoice LastChoice() const { return _lastChoice; }

protected:
    // Schedules MakeMove after a delay drawn from DelayMoveTimeBound.
    void TurnStarted() override;

private:
    DelayBound _delayMoveTimeBound{0.7f, 1.3f};
    // The generator searches this model; it lives here so the generator never points at a
    // model that is gone.
    BoardData _board;
    AIChoice _lastChoice = AIChoice::None;
};

}  // namespace Game
