#include "shell/flow/game_progress.h"

#include <stdexcept>

#include "platform/realtime/realtime_client.h"

void GameProgress::SetIsTerminated(bool value) {
    if (value == _isTerminated) return;
    if (!value) throw std::runtime_error("Terminate Cannot be undo");
    if (const auto realtime = _realtime.lock(); realtime && realtime->InRoom())
        realtime->LeaveRoom();
    _isTerminated = true;
    Terminated.Invoke(*this);
}

bool GameProgress::Terminate() {
    if (_isTerminated) return false;
    SetIsTerminated(true);
    return true;
}
