#pragma once
// A participant of a match: the computer, a person on this device, or the remote opponent.
#include <functional>
#include <memory>
#include <string>

#include "match/i_scene_object.h"
#include "match/i_turn_adapter.h"
#include "match/move_request.h"
#include "match/unit_finder.h"
#include "rules/unit_type.h"
#include "shell/event.h"

namespace Game {

class IGameHandler;

// The game handler compares players by identity; a player is a scene component held through
// a handle. Its turn adapter is a plain policy object that the player owns (shared), or a
// component that shares itself.
class IPlayer {
public:
    virtual ~IPlayer() = default;

    // Fired when the game handler has accepted this player's request, before any animation.
    virtual Event<Handle<IPlayer>, MoveRequestPtr>& OnPlayerRequestAcceptedToMove() = 0;
    virtual const std::string& Name() const = 0;
    virtual const std::string& AvatarUrl() const = 0;  // may be empty
    // The player's side.
    virtual ::UnitType Type() const = 0;
    // Set by the game handler.
    virtual UnitFinder ActiveUnits() const = 0;
    virtual void SetActiveUnits(UnitFinder finder) = 0;
    virtual Handle<IGameHandler> GameHandler() const = 0;
    virtual void SetGameHandler(Handle<IGameHandler> handler) = 0;
    virtual std::shared_ptr<ITurnAdapter> TurnAdapter() const = 0;
    virtual void SetTurnAdapter(std::shared_ptr<ITurnAdapter> adapter) = 0;
    virtual bool IsMyTurn() const = 0;
    // Gives the turn (true) or takes it away (false); the player calls `completed` (may be
    // empty) exactly once when it has taken or given up the turn, possibly after a delay.
    virtual void SetTurn(bool isMine, std::function<void()> completed) = 0;
    // Plays a move that comes from outside the player (the remote device); true when the
    // game handler accepted it and it is being played.
    virtual bool RequestToMove(MoveRequestPtr moveRequest) = 0;
};

}  // namespace Game
