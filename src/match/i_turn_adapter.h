#pragma once
// The hook through which every turn start and end passes before the player reacts.
#include <functional>

#include "match/i_scene_object.h"

namespace Game {

class IPlayer;

// Implemented by the local delay adapters and by the network synchroniser. Each call's
// `completed` is called exactly once, at once or later, on the main thread.
class ITurnAdapter {
public:
    virtual ~ITurnAdapter() = default;
    // `player` is given the turn; call `completed` when it may begin.
    virtual void StartTurn(Handle<IPlayer> player, std::function<void()> completed) = 0;
    // `player`'s turn is over; call `completed` when the end may be acted upon.
    virtual void EndTurn(Handle<IPlayer> player, std::function<void()> completed) = 0;
};

}  // namespace Game
