#pragma once
// The turn adapter of the local modes: every turn start and end waits a little.
#include <functional>
#include <utility>

#include "match/i_turn_adapter.h"

namespace Game {

// (minimum, maximum) seconds, both included.
using DelayLimits = std::pair<float, float>;

// Calls `completed` once the engine clock is later than now plus a delay drawn uniformly
// from `limits`, through a LateCall of the current scene (so leaving the scene drops it).
void CallAfterRandomDelay(DelayLimits limits, std::function<void()> completed);

// Delays every turn start by a draw from StartDelayLimits and every end by one from
// EndDelayLimits; the local modes give (0.1, 0.1) for both, so the next turn never starts
// in the very frame the last move was applied.
class SimpleDelayTurnAdapter : public ITurnAdapter {
public:
    SimpleDelayTurnAdapter(DelayLimits startDelayLimits, DelayLimits endDelayLimits)
        : _startDelayLimits(startDelayLimits), _endDelayLimits(endDelayLimits) {}

    DelayLimits StartDelayLimits() const { return _startDelayLimits; }
    DelayLimits EndDelayLimits() const { return _endDelayLimits; }

    // `player` is not used.
    void StartTurn(Handle<IPlayer> player, std::function<void()> completed) override;
    void EndTurn(Handle<IPlayer> player, std::function<void()> completed) override;

private:
    DelayLimits _startDelayLimits;
    DelayLimits _endDelayLimits;
};

}  // namespace Game
