#pragma once
// A player that moves at random: the weakest sensible opponent for the computer player.
#include "match/base_player.h"

namespace SelfPlay {

// On each turn it lists its side's legal alternatives on the board view and plays one drawn
// uniformly from the shared generator, through the game handler and the move animation
// like every player. It never moves from outside.
class RandomPlayer : public Game::BasePlayer {
public:
    bool RequestToMove(Game::MoveRequestPtr) override { return false; }

protected:
    void TurnStarted() override;
};

}  // namespace SelfPlay
