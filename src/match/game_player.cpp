#include "match/game_player.h"

namespace Game {

bool GamePlayer::RequestToMove(MoveRequestPtr moveRequest) {
    if (!moveRequest) return false;
    MoveTaskPtr task = RequestForMove(moveRequest);
    if (!task) return false;
    MakeMoves(moveRequest->Unit, task->Moves, [task] { task->MarkAsComplete(); });
    return true;
}

}  // namespace Game
