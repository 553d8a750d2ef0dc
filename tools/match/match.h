#pragma once
// Engine matches: games between two players from given openings, every move checked against
// the board model's own move generator, and a match of game pairs (the same opening, the
// colours swapped) played on several threads until the pairs run out or the sequential test
// decides. The match runner behind draughts-match.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/endgame/database.h"
#include "search/engine.h"
#include "sprt.h"

namespace EngineMatch {

// One side of a game. Each game thread has players of its own.
class Player {
public:
    virtual ~Player() = default;
    // The move to play; earlier holds the game's positions before this one that a
    // repetition can come back to (those since the last capture or man's move), oldest first.
    virtual Search::Move Choose(const Search::Position& position,
                                const std::vector<Search::Position>& earlier) = 0;
};

// An engine setting: its limits per move, its search features and its table size.
struct EngineSettings {
    Search::Limits limits;
    Search::Features features;
    int hashBits = 18;
    bool tables = false;  // the endgame tables of the default folder, where there are any
};
// The variant's endgame tables from the default folder, read once per family and shared by
// every player (a table left out is told on standard error).
std::shared_ptr<const Endgame::Database> SharedTables(const Search::Variant& variant);

// "nodes=20000,time=0.1" and so on (see README); throws std::invalid_argument naming the
// part it cannot read.
EngineSettings ParseSettings(const std::string& text);

class EnginePlayer : public Player {
public:
    EnginePlayer(const Search::Variant& variant, const EngineSettings& settings);
    Search::Move Choose(const Search::Position& position,
                        const std::vector<Search::Position>& earlier) override;

private:
    const Search::Variant& _variant;
    Search::Engine _engine;
    Search::Limits _limits;
    std::shared_ptr<const Endgame::Database> _tables;
};

// When a game ends without a winner: by the variant's own draw rules (assets/rules.json: its
// repetitions, its quiet-move count and its limited endings' counts), with these in place of
// a rule the variant does not have, and at maxPlies, so that every game ends.
struct DrawRules {
    int maxPlies = 400;     // the whole game
    int quietPlies = 60;    // plies of kings alone, nothing taken, where the variant has no count
    int repetitions = 3;    // where the variant has no repetition rule
};

// The game behind position as the engine searches it: its positions since the last capture or
// man's move (earlier, oldest first) and the position itself, with the variant's counts.
Search::GameHistory HistoryOf(const Search::Variant& variant, const std::vector<Search::Position>& earlier,
                              const Search::Position& position);

enum class Ending { NoMoves, Repetition, NoProgress, EndingLimit, MoveLimit, IllegalMove };
std::string EndingText(Ending ending);

struct GameResult {
    std::optional<Search::Side> winner;
    Ending ending = Ending::MoveLimit;
    int plies = 0;
    std::string problem;  // the illegal move and its position
    double longestMove[2] = {0, 0};  // seconds, by side
    double thinking[2] = {0, 0};     // seconds over the whole game, by side
    int moves[2] = {0, 0};           // by side
};

// Plays a game from opening, the side to move first. A move that is not one of the board
// model's legal moves ends the game as lost for its player, with the move and position in
// problem.
GameResult PlayGame(const Search::Variant& variant, const Search::Position& opening,
                    Player& black, Player& white, const DrawRules& rules);

// A FEN a line; blank lines and lines starting with '#' are skipped. Throws
// std::runtime_error naming the file and line of anything else it cannot read.
std::vector<Search::Position> ReadOpenings(const Search::Variant& variant, const std::string& path);

struct MatchOptions {
    std::vector<Search::Position> openings;  // pair i plays opening i mod size
    int pairs = 100;                         // at most
    int threads = 2;
    DrawRules rules;
    // The test; without it the match plays every pair.
    bool sprt = false;
    double elo0 = 0, elo1 = 5;
    SprtBounds bounds;
    Model model = Model::Pentanomial;
    // Players for a game thread.
    std::function<std::unique_ptr<Player>()> makeA, makeB;
};

// One finished pair: A played Black in first, White in second.
struct PairReport {
    int index = 0;
    GameResult first, second;
    Tally tally;  // everything so far, this pair included
    double llr = 0;
};

struct MatchResult {
    Tally tally;
    double llr = 0;
    Verdict verdict = Verdict::Continue;
    std::vector<std::string> problems;  // illegal moves seen
    double longestMove[2] = {0, 0};     // seconds, A and B
    double thinking[2] = {0, 0};        // seconds, A and B
    std::uint64_t moves[2] = {0, 0};    // A and B
    std::vector<int> endings = std::vector<int>(6, 0);  // games by Ending
};

// Plays the match; onPair, when given, hears each pair as it ends, one at a time. A match
// with an illegal move stops after the pairs in flight. Throws std::invalid_argument for
// options it cannot play (no openings, no players, fewer than one pair or thread).
MatchResult RunMatch(const Search::Variant& variant, const MatchOptions& options,
                     const std::function<void(const PairReport&)>& onPair = {});

// Points for A of a game in which A had `side`.
double PointsFor(const GameResult& game, Search::Side side);

}  // namespace EngineMatch
