#pragma once
// The states of a match and of a turn, and how a match ended.
#include <cstdint>

#include "match/i_scene_object.h"

namespace Game {

class IPlayer;

enum class GameHandlerState : std::int32_t { None = 0, Playing = 1, Stopped = 2, Over = 3 };

// Waiting is part of the vocabulary but the game handler never enters it.
enum class TurnState : std::int32_t { None = 0, Waiting = 1, Playing = 2 };

// PlayerLeft is reported by the network match, never by the game handler. End: the side to
// move has no move left. The three draws have no winner.
enum class GameOverReason : std::int32_t {
    End = 0,
    PlayerLeft = 1,
    TimeUp = 2,
    Resigned = 3,        // the loser resigned
    DrawRepetition = 4,  // the variant's repetition rule
    DrawMoveRule = 5,    // the variant's quiet-move count or ending limit
    DrawAgreed = 6,      // a draw offer was accepted
};

constexpr bool IsDraw(GameOverReason reason) {
    return reason == GameOverReason::DrawRepetition || reason == GameOverReason::DrawMoveRule ||
           reason == GameOverReason::DrawAgreed;
}

// The words of the game-over panels and the tools for why a match ended.
const char* GameOverReasonText(GameOverReason reason);

// A draw has no winner; every other end names one.
struct GameHandlerGameOverResult {
    Handle<IPlayer> Winner;
    Game::GameOverReason GameOverReason = Game::GameOverReason::End;

    bool IsDraw() const { return Game::IsDraw(GameOverReason); }
};

}  // namespace Game
