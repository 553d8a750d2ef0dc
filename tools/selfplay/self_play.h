#pragma once
// Headless matches of the computer player: the match runner behind draughts-selfplay.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "match/match_states.h"
#include "rules/unit_type.h"
#include "shell/flow/computer_level.h"

namespace SelfPlay {

enum class Opponent { Random, Computer };

// What to play: the variant, how many games, against whom, and the run's bounds.
struct Options {
    std::string ruleId;
    int games = 0;
    std::optional<std::uint32_t> seed;  // none: the shared generator is left as it is
    SelfPlay::Opponent opponent = SelfPlay::Opponent::Random;
    // The levels of the player whose results count and of a computer opponent.
    ComputerLevel player = ComputerLevel::Easy;
    ComputerLevel opponentLevel = ComputerLevel::Easy;
    // The first this many moves of a game (both sides' together) are random, so that games
    // between levels without noise differ; 0: the levels play from the first move.
    int openingMoves = 0;
    // A game still going after this many moves (one side's move each) is unfinished.
    int moveLimit = 300;
    // Virtual seconds per frame: large, so a match runs in few frames, yet the delays and
    // animations (0.1 s and up) still take a frame or more each.
    float frameStep = 0.1f;
    // Where to write, after each game, the seconds per move so far (none: nowhere), so a
    // long run cut short still tells how fast the levels played.
    std::ostream* progress = nullptr;
};

// How one game ended, from the computer's side.
struct GameRecord {
    enum class Outcome { ComputerWon, OpponentWon, Drawn, Unfinished };

    int number = 0;  // from 1
    ::UnitType computerSide = ::UnitType::Black;
    Outcome outcome = Outcome::Unfinished;
    Game::GameOverReason reason = Game::GameOverReason::End;
    int moves = 0;
};

// The totals of a run, and every game in the order played.
struct Summary {
    int wins = 0, losses = 0, draws = 0, unfinished = 0;
    // Average wall-clock seconds per move of the searching levels (0 for Easy and random).
    double playerSecondsPerMove = 0, opponentSecondsPerMove = 0;
    std::vector<GameRecord> games;
};

// Plays options.games matches of the computer (Black in odd-numbered games, White in the
// others) against the chosen opponent, under the rule variant options.ruleId, on a headless
// runtime of its own (none may be running). Writes each game's line to `out` as it ends.
// Throws std::invalid_argument for an unknown rule or a count below 1.
Summary Run(const Options& options, std::ostream& out);

// "game 3: winner computer (white), reason End, 61 moves",
// "game 4: draw, reason DrawMoveRule, 88 moves", or
// "game 5: unfinished, move limit reached after 300 moves".
std::string FormatGame(const GameRecord& game, SelfPlay::Opponent opponent);
// "wins W losses L draws D unfinished U".
std::string FormatSummary(const Summary& summary);

}  // namespace SelfPlay
