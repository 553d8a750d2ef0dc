#pragma once
// The states of a match and of a turn, and how a match ended.
#include <cstdint>

#include "match/i_scene_object.h"

namespace Game {

class IPlayer;

enum class GameHandlerState : std::int32_t { None = 0, Playing = 1, Stopped = 2, Over = 3 };

// Waiting is part of the vocabulary but the game handler never enters it.
enum class TurnState : std::int32_t { None = 0, Waiting = 1, Playing = 2 };

// PlayerLeft is reported by the network match, never by the game handler.
enum class GameOverReason : std::int32_t { End = 0, PlayerLeft = 1, TimeUp = 2 };

// There is no draw: the game handler always names a winner.
struct GameHandlerGameOverResult {
    Handle<IPlayer> Winner;
    Game::GameOverReason GameOverReason = Game::GameOverReason::End;
};

}  // namespace Game
