#pragma once
// Starting a match on this device the way the main menu does: the start-up record of a
// game against the computer or against a friend, the half stake, and the load of the
// match scene. The program's --start-match option goes through here too.
#include <optional>
#include <string_view>

#include "rules/unit_type.h"
#include "shell/flow/game_start_up_data.h"

namespace Game {

enum class LocalMatchMode { VsComputer, VsPlayer };

// "vs-computer" or "vs-player" (exactly); nothing for any other text.
std::optional<LocalMatchMode> ParseLocalMatchMode(std::string_view text);

// The opponent names of the two local modes.
inline constexpr const char* COMPUTER_OPPONENT_NAME = "AI";
inline constexpr const char* FRIEND_OPPONENT_NAME = "Player 2";

// The record of a local match: the first room group of the resource manager, a new
// GameProgress, the opponent named for the mode with the first sample avatar, no rule (the
// match plays GameManager's selected one); against the computer, the stored level. The
// stand-in for an online opponent must not carry a level (reset ComputerLevel): it stays
// the Easy player with no level shown. Throws InvalidOperationError when there is no room
// group.
GameStartUpData MakeLocalStartUpData(LocalMatchMode mode,
                                     ::UnitType myUnitType = ::UnitType::Black);

// What the player is told before a match of two players on one device when the server owns
// the wallet.
inline constexpr const char* ONE_DEVICE_MATCH_NOTE =
    "A match between two players on this device moves no coins and no statistics.";

// Takes half the room group's stake from the current account when the device is online
// (nothing when the coins do not suffice: the match starts either way), then starts the
// match (GameManager::StartTheGame) with StakeTaken set to the coins really taken. When the
// server owns the wallet, a match against the computer is opened on the server, which takes
// the stake (ComputerMatchId names it; the match starts once the server has answered), and a
// match of two players on this device takes nothing.
void StartLocalMatch(const GameStartUpData& data, bool online);

}  // namespace Game
