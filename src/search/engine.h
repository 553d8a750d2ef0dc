#pragma once
// The search engine: principal variation search with iterative deepening, aspiration
// windows, late-move reductions that grow with depth and move number, pruning of late quiet
// moves near the horizon (no null move: draughts is full of zugzwang), a ply more for a
// capture threat at the horizon, a transposition table, capture quiescence, hash-move /
// killer / bounded history ordering, node budgets and a time to aim at or a hard time limit.
// One engine searches one position at a time; Stop() may be called from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "rules/draw_rules.h"
#include "search/endgame_oracle.h"
#include "search/learned_evaluation.h"
#include "search/move_generator.h"
#include "search/position.h"
#include "search/transposition_table.h"

namespace Search {

struct Limits {
    int maxDepth = 64;
    // With this many pieces or fewer on the board, maxDepth is lifted and only the node and
    // time budgets bound the search: a small ending is cheap to see through, and a depth cap
    // there leaves a won ending unconverted. 0: never lifted.
    int endingPieces = 0;
    std::uint64_t maxNodes = 0;  // 0: no limit
    double maxSeconds = 0;       // 0: no limit; a cap, so the answer stays deterministic below it
    // The time the move should take (0: none), the hard limit unless maxSeconds is set: an
    // iteration starts only before 70% of it has gone, before 40% once the best move has held
    // for three iterations, at any time when it has just changed; and only when its first
    // move can be searched within the limit (the iteration predicted to end within twice it,
    // 2.5 times when the best move has just changed). The answer then depends on the clock.
    double moveSeconds = 0;
    // Imprecision: each first move's score gets a random offset in [-noise, noise], drawn
    // from seed, so weaker levels make human-looking mistakes; it shrinks in proportion to
    // the pieces left on the board.
    int noise = 0;
    std::uint64_t seed = 0;
};

// Search techniques that can be turned off one at a time, so a match can measure each
// (draughts-match's settings).
struct Features {
    bool aspiration = true;  // each iteration starts with a window around the last score
    bool reductions = true;  // late quiet moves are searched a ply or two shallower first
    bool pruning = true;     // near the horizon, far below alpha, late quiet moves are skipped
    bool extensions = true;  // a capture threat at the horizon is searched a ply further
    EvaluationChoice evaluation = EvaluationChoice::Default;
    std::shared_ptr<const LearnedWeights> weights = nullptr;  // null: the board size's weights file
    // The table keeps what earlier searches stored, so the next move's search starts from
    // the last one's; the answer then depends on what was searched before.
    bool keepTable = false;
};

struct Iteration {
    int depth = 0;
    int score = 0;
    std::uint64_t nodes = 0;
    double seconds = 0;
    std::vector<Move> pv;
};

struct Result {
    bool hasMove = false;
    Move best;
    Iteration last;        // the last completed iteration
    double seconds = 0;    // the whole search
};

constexpr int kWin = 100000;  // minus the plies to the win

// The positions of a game a repetition can come back to: those since its last capture or
// man's step (nothing before such a move can recur); so their number is also the count of
// the quiet-move rule. With the variant, it counts the plies of a limited ending too.
class GameHistory {
public:
    GameHistory() = default;
    explicit GameHistory(const Variant& variant) : _rules(&variant.Rule().Draw()) {}
    // The next position of the game, after either side's move.
    void Add(const Position& position);
    // Their hashes, oldest first, the last one added included.
    const std::vector<std::uint64_t>& Hashes() const { return _hashes; }
    // The hashes before the last one added: the game behind the position to search.
    std::vector<std::uint64_t> Before() const;
    // Plies since the material of a limited ending arose (-1: not in one, or no variant).
    int EndingPlies() const { return _endingPlies; }

private:
    const DrawRules* _rules = nullptr;
    Position _last;
    std::vector<std::uint64_t> _hashes;
    int _ending = -1;
    int _endingPlies = -1;
};

// The limited ending a position is in, as LimitedEnding gives it (-1: none).
int EndingOf(const DrawRules& rules, const Position& position);

class Engine {
public:
    explicit Engine(const Variant& variant, int hashBits = 20, Features features = {});

    // history: the hashes of the positions since the game's last capture or man's step, the
    // position searched not included (GameHistory::Before()). A position seen before scores
    // as a draw, and so does one the quiet-move rule or a limited ending's count draws, the
    // counts starting from the history's length and from the ending's start (at the root
    // when not given: endingPlies -1).
    Result Think(const Position& position, const Limits& limits,
                 const std::vector<std::uint64_t>& history = {},
                 const std::function<void(const Iteration&)>& onIteration = {},
                 int endingPlies = -1);
    // The same with the game's own counts.
    Result Think(const Position& position, const Limits& limits, const GameHistory& game,
                 const std::function<void(const Iteration&)>& onIteration = {}) {
        return Think(position, limits, game.Before(), onIteration, game.EndingPlies());
    }
    // Ends the running search, or the next one before it starts: a stop is never lost to a
    // search that had not begun yet. Allow() lets searches run again.
    void Stop() { _stop.store(true, std::memory_order_relaxed); }
    void Allow() { _stop.store(false, std::memory_order_relaxed); }
    // Endgame databases the search asks below the root (none: null). Not owned.
    void SetEndgame(const EndgameOracle* endgame) { _endgame = endgame; }

private:
    struct Aborted {};
    // What the draw rules count at a node of the search path.
    struct DrawCounts {
        int quiet = 0;        // plies since a capture or a man's move
        int ending = -1;      // the limited ending (EndingOf), or -1
        int endingPlies = 0;  // plies in it
    };
    // The search order of one ply's moves: their keys and indices, so that ordering moves
    // 2-byte indices instead of whole moves, and only as far as the search gets.
    struct Ordering {
        std::array<int, 512> keys;
        std::array<std::uint16_t, 512> order;
        std::size_t size = 0;
        // The index of the move to search i-th: the best key not yet taken, the first of
        // equals.
        std::size_t Next(std::size_t i);
        // The key of the move Next(i) gave.
        int KeyOf(std::size_t i) const { return i < keys.size() ? keys[order[i]] : 0; }
    };

    void Reset(const Limits& limits, const std::vector<std::uint64_t>& history);
    void CountFromRoot(const Position& root, std::size_t history, int endingPlies);
    // The child's counts after move from the node at ply.
    void CountMove(const Position& p, const Move& move, const Position& child, int ply);
    // Plies left before a count draws the game (a large number when none limits it).
    int PliesToCountDraw(int ply) const;
    std::vector<int> RootOffsets(const Position& root, std::size_t count) const;
    // One iteration at the root: its score, and its best move in best.
    int SearchRoot(const Position& root, const MoveList& rootMoves, const std::vector<int>& offsets,
                   int depth, int last, Move& best);
    int SearchBlurred(const Position& root, const MoveList& rootMoves,
                      const std::vector<int>& offsets, int depth, Move& best);
    int SearchWindow(const Position& root, int depth, int last);
    void Record(const Position& root, int depth, int score, const Move& best, Result& result,
                const std::function<void(const Iteration&)>& onIteration);
    // Whether the move time leaves no room for another iteration.
    bool OutOfTime(int depth, int& steady, const Move& best, Move& previous);

    int Pvs(const Position& p, int depth, int alpha, int beta, int ply);
    // Whether the table's entry answers this node without a search (its score in score).
    bool TableCut(const TranspositionTable::Entry* entry, int depth, int alpha, int beta, int ply,
                  int& score) const;
    // The i-th move of a node searched: the first with the full window, the others with a
    // null window first, late quiet ones shallower, skipped from pruneFrom on.
    int SearchMove(const Position& p, const Move& move, std::size_t i, int depth, int next,
                   int alpha, int beta, int ply, std::size_t pruneFrom);
    // A move whose worth a shallower look or none at all tells well enough.
    bool Quiet(const Position& p, const Position& child, const Move& move, std::size_t i,
               int ply) const;
    // The index from which the node's quiet moves are not searched (the count: none skipped).
    std::size_t PruneFrom(const Position& p, const MoveList& moves, int depth, int alpha,
                          int beta, int ply) const;
    // Whether the opponent could capture if it were its move, with nothing to capture here.
    bool Threatened(const Position& p) const;
    int Reduction(const Position& p, const Position& child, const Move& move, std::size_t i,
                  int depth, int alpha, int beta, int ply) const;
    // A quiet move that cut: a killer, and its history raised over the quiet moves before it.
    void LearnCut(const Move& move, int depth, int ply, std::span<const Move* const> quiets);
    int Quiescence(const Position& p, int alpha, int beta, int ply);
    void Order(const MoveList& moves, const TranspositionTable::Entry* entry, int ply);
    void Tick();
    bool Repeated(std::uint64_t hash) const;
    std::vector<Move> PrincipalVariation(const Position& p, int depth);

    const Variant& _v;
    Features _features;
    Evaluator _eval;
    TranspositionTable _table;
    std::vector<MoveList> _lists;
    std::vector<Ordering> _orderings;
    std::vector<std::array<Move, 2>> _killers;
    std::vector<std::int16_t> _history;  // by from and to square, bounded
    std::vector<std::uint64_t> _path;
    const DrawRules& _draw;
    std::vector<DrawCounts> _counts;  // by ply
    std::atomic<bool> _stop{false};
    Limits _limits;
    std::uint64_t _nodes = 0;
    Move _rootBest;
    // The last first move of the running iteration that beat the best before it.
    bool _rootRaised = false;
    Move _rootRaisedMove;
    double _hardSeconds = 0;
    double _started = 0;
    double _iterationEnd = 0, _iterationLength = 0;  // since _started, of the last iteration
    const EndgameOracle* _endgame = nullptr;
};

}  // namespace Search
