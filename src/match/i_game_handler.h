#pragma once
// The referee as players and screens see it.
#include <string>
#include <vector>

#include "match/i_player.h"
#include "match/i_unit.h"
#include "match/match_states.h"
#include "match/move_request.h"
#include "shell/event.h"

namespace Game {

// Implemented by GameHandler.
class IGameHandler {
public:
    virtual ~IGameHandler() = default;

    // Fired with the player whose turn has started (its clock is running).
    virtual Event<Handle<IPlayer>>& TurnStart() = 0;
    // Fired with the player whose turn is ending.
    virtual Event<Handle<IPlayer>>& TurnEnd() = 0;
    virtual Event<const GameHandlerGameOverResult&>& GameOver() = 0;
    virtual Handle<IPlayer> BlackPlayer() const = 0;
    // The player whose turn is being played, or empty.
    virtual Handle<IPlayer> CurrentPlayer() const = 0;
    virtual TurnState CurrentTurnState() const = 0;
    virtual GameHandlerState CurrentState() const = 0;
    virtual Handle<IPlayer> WhitePlayer() const = 0;
    // Seconds of the current turn used so far; -1 when no turn is being played.
    virtual float TurnElapsedTime() const = 0;
    // Seconds allowed per turn.
    virtual float TurnTime() const = 0;
    virtual void StartTheGame() = 0;
    // The task of an accepted request, or null when it is refused (nothing changes then).
    virtual MoveTaskPtr RequestForMove(Handle<IPlayer> player, MoveRequestPtr request) = 0;
    // The piece with this Id, captured ones included; empty when none has it.
    virtual Handle<IUnit> GetUnitById(const std::string& id) const = 0;
    // While the match is being played: `player` gives it up, or it ends drawn by agreement.
    // False when nothing changed.
    virtual bool Resign(const Handle<IPlayer>& player) {
        (void)player;
        return false;
    }
    virtual bool AgreeDraw() { return false; }
    // Every accepted move so far in the variant's notation ("32-28", "19x28"), in order.
    virtual const std::vector<std::string>& MoveTexts() const {
        static const std::vector<std::string> none;
        return none;
    }
};

}  // namespace Game
