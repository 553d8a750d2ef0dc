#pragma once
// What the match screen needs of the match's conductor. The level manager lives in a later
// library than the match screen, so it implements this interface and registers itself here
// when it is created; the screen never names the level manager's own type.
#include <cstdint>
#include <functional>
#include <optional>

#include "match/i_game_handler.h"
#include "match/i_player.h"
#include "platform/engine/handle.h"
#include "shell/event.h"
#include "shell/flow/game_start_up_data.h"

namespace Game {

enum class MatchOutcome : std::int32_t { Win = 0, Loss = 1, Draw = 2 };

// How a settled match ended for the local player, and why.
struct MatchEnd {
    MatchOutcome Outcome = MatchOutcome::Loss;
    GameOverReason Reason = GameOverReason::End;
};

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
    // fired with true when the local player won (a draw is false: Ending() tells).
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
    // How the match ended once it is settled; empty before.
    virtual std::optional<MatchEnd> Ending() const { return std::nullopt; }
    // The local player gives the match up while it is being played: a loss (online the
    // opponent wins and is paid). False when there is nothing to resign.
    virtual bool Resign() { return false; }
    // The local player offers a draw; `answered` gets the opponent's answer (at once
    // against the computer). False when no offer can be made now.
    virtual bool OfferDraw(std::function<void(bool accepted)> answered) {
        (void)answered;
        return false;
    }

    // Against the computer: takes back the player's last move and the computer's answer
    // (Game::GameHandler::TakeBack). False where there is none (online, on one device, not
    // the player's turn, nothing played yet).
    virtual bool TakeBack() { return false; }
    // Whether this match offers takebacks at all, and how many were made.
    virtual bool TakebacksAllowed() const { return false; }
    virtual int Takebacks() const { return 0; }

private:
    static inline Handle<ILevelManager> _instance;
};

}  // namespace Game
