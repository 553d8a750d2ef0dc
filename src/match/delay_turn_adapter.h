#pragma once
// A second delay adapter with the same behaviour as SimpleDelayTurnAdapter; kept for set-ups
// that name it (none of the game's modes do).
#include <functional>

#include "match/i_turn_adapter.h"
#include "match/simple_delay_turn_adapter.h"

namespace Game {

// Delays every turn start by a draw from delayStartTurnBound and every end by one from
// delayEndTurnBound, (minimum, maximum) seconds, both included.
class DelayTurnAdapter : public ITurnAdapter {
public:
    DelayTurnAdapter(DelayLimits delayStartTurnBound, DelayLimits delayEndTurnBound)
        : _delayStartTurnBound(delayStartTurnBound), _delayEndTurnBound(delayEndTurnBound) {}

    void StartTurn(Handle<IPlayer> player, std::function<void()> completed) override;
    void EndTurn(Handle<IPlayer> player, std::function<void()> completed) override;

private:
    DelayLimits _delayStartTurnBound;
    DelayLimits _delayEndTurnBound;
};

}  // namespace Game
