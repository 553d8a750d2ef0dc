#pragma once
// A player's request to play a move, and the task of carrying out an accepted one.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "match/move.h"

namespace Game {

// Built empty and filled by the requester; the game handler checks it against the legal
// moves. Passed around by shared pointer so listeners see the very request that was sent.
class MoveRequest {
public:
    Handle<IUnit> Unit;
    std::vector<Move> Moves;
};
using MoveRequestPtr = std::shared_ptr<MoveRequest>;

// An accepted move being carried out: the player animates Moves, then calls MarkAsComplete
// once. The record itself does not guard against a second call (it calls back again); the
// game handler's own callback ignores everything after the first.
class MoveTask {
public:
    explicit MoveTask(std::vector<Move> moves, std::function<void()> onCompleted = nullptr)
        : Moves(std::move(moves)), _onCompleted(std::move(onCompleted)) {}

    std::vector<Move> Moves;

    void MarkAsComplete() {
        if (_onCompleted) _onCompleted();
    }

private:
    std::function<void()> _onCompleted;
};
using MoveTaskPtr = std::shared_ptr<MoveTask>;

}  // namespace Game
