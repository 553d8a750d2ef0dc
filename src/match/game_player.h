#pragma once
// The remote opponent of an online match.
#include "match/base_player.h"

namespace Game {

// Plays the moves that the network synchroniser receives from the other device: each one
// goes to this device's game handler for the same validation as a local move, and an
// accepted one is animated like every other player's.
class GamePlayer : public BasePlayer {
public:
    // False, and nothing is animated, when the game handler refuses the request.
    bool RequestToMove(MoveRequestPtr moveRequest) override;
};

}  // namespace Game
