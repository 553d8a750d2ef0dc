/*
 * Holds back each turn's start and end through CallAfterRandomDelay, each with its own bound; the
 * player argument is unused.
 */
#include "match/delay_turn_adapter.h"

#include <utility>

namespace Game {

void DelayTurnAdapter::StartTurn(Handle<IPlayer>, std::function<void()> completed) {
    CallAfterRandomDelay(_delayStartTurnBound, std::move(completed));
}

void DelayTurnAdapter::EndTurn(Handle<IPlayer>, std::function<void()> completed) {
    CallAfterRandomDelay(_delayEndTurnBound, std::move(completed));
}

}  // namespace Game
