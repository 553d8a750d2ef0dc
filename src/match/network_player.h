#pragma once
// A player kind that no match set-up creates: online opponents are GamePlayers. Kept, idle,
// because the game's design names it.
#include "match/base_player.h"

namespace Game {

// Takes turns like every player but plays no move from outside.
class NetWorkPlayer : public BasePlayer {
public:
    // Throws NotImplementedError.
    bool RequestToMove(MoveRequestPtr moveRequest) override;
};

}  // namespace Game
