#include "match/game_player.h"

namespace Game {

bool GamePlayer::RequestToMove(MoveRequestPtr moveRequest) {
    return moveRequest && PlayRequest(moveRequest);
}

}  // namespace Game
