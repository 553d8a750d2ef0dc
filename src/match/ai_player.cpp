#include "match/ai_player.h"

#include <algorithm>
#include <memory>

#include "match/board_conversions.h"
#include "platform/services/errors.h"
#include "platform/services/random.h"

namespace Game {

void AIPlayer::TurnStarted() {
    // A bound given the wrong way round still means the same range.
    const auto [low, high] = std::minmax({_delayMoveTimeBound.first, _delayMoveTimeBound.second});
    const float delay = Platform::RandomRange(low, high);
    // Owned by this component: it stops with the player when the scene goes.
    Invoke(
        "MakeMove", [this] { MakeMove(); }, delay);
}

void AIPlayer::MakeMove() {
    const Handle<ICheckerBoard> view = CheckBoard();
    ::MoveCalculator* calculator = MoveCalculator();
    if (!view || !calculator) return;
    try {
        _board = ExtensionFunctions::ToBoardData(*view);
    } catch (const InvalidOperationError&) {
        return;  // the board view is being torn down: there is nothing left to play on
    }
    AIMoveChooser chooser(*calculator);
    const AIDecision decision = chooser.Decide(_board, Type(), [&](const MoveInfoData& move) {
        ApplyMove(ExtensionFunctions::FromMoveInfoData(*view, move));
    });
    _lastChoice = decision.Choice;
}

}  // namespace Game
