#pragma once
// What the match screen needs of the match's conductor. The level manager lives in a later
// library than the match screen, so it implements this interface and registers itself here
// when it is created; the screen never names the level manager's own type.
#include <cstdint>

#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "platform/engine/handle.h"
#include "shell/event.h"
#include "shell/flow/game_start_up_data.h"

namespace Game {

// The level manager as the match screen sees it. Implemented by the level manager, which
// calls SetInstance(its own handle) in its creation step and fires GameOver once the
// result of the match has been settled with the account.
class ILevelManager {
public:
    virtual ~ILevelManager() = default;

    // The registered level manager; empty before one registers and once it is destroyed.
    static Handle<ILevelManager> Instance() { return _instance; }
    static void SetInstance(Handle<ILevelManager> levelManager) { _instance = levelManager; }

    // Class-level, so a screen can listen before the level manager of its scene exists:
    // fired with true when the local player won.
    static inline Event<bool> GameOver;

    virtual Handle<IGameHandler> GameHandler() const = 0;
    virtual Handle<IPlayer> MyPlayer() const = 0;
    virtual Handle<IPlayer> OpponentPlayer() const = 0;
    // The match's start-up record: mode, colours, opponent and room group.
    virtual const ::GameStartUpData& GameStartUpData() const = 0;
    // Leaves the match for the main menu (the stake is lost).
    virtual void CancelGame() = 0;
    // The coins credited to the account when the match was settled: 0 before, and when
    // none were (a loss, a refused credit).
    virtual std::int32_t CoinsWon() const { return 0; }

private:
    static inline Handle<ILevelManager> _instance;
};

}  // namespace Game
