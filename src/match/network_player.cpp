#include "match/network_player.h"

#include "platform/services/errors.h"

namespace Game {

bool NetWorkPlayer::RequestToMove(MoveRequestPtr) {
    throw NotImplementedError();
}

}  // namespace Game
