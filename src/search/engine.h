#pragma once
// The search engine: principal variation search with iterative deepening, aspiration
// windows, late-move reductions (no null move: draughts is full of zugzwang), a
// transposition table, capture quiescence, hash-move / killer / bounded history ordering,
// node budgets and a time to aim at or a hard time limit.
// One engine searches one position at a time; Stop() may be called from any thread.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "search/endgame_oracle.h"
#include "search/learned_evaluation.h"
#include "search/move_generator.h"
#include "search/position.h"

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
    // iteration starts only before half of it has gone, before a quarter once the best move
    // has held for three iterations, before four fifths when it has just changed. The
    // answer then depends on the clock.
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
    EvaluationChoice evaluation = EvaluationChoice::Default;
    std::shared_ptr<const LearnedWeights> weights = nullptr;  // null: the board size's weights file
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
// man's step (nothing before such a move can recur).
class GameHistory {
public:
    // The next position of the game, after either side's move.
    void Add(const Position& position);
    // Their hashes, oldest first, the last one added included.
    const std::vector<std::uint64_t>& Hashes() const { return _hashes; }

private:
    Position _last;
    std::vector<std::uint64_t> _hashes;
};

class Engine {
public:
    explicit Engine(const Variant& variant, int hashBits = 20, Features features = {});

    // history: the hashes of the positions of the game so far (repetitions score as draws).
    Result Think(const Position& position, const Limits& limits,
                 const std::vector<std::uint64_t>& history = {},
                 const std::function<void(const Iteration&)>& onIteration = {});
    // Ends the running search, or the next one before it starts: a stop is never lost to a
    // search that had not begun yet. Allow() lets searches run again.
    void Stop() { _stop.store(true, std::memory_order_relaxed); }
    void Allow() { _stop.store(false, std::memory_order_relaxed); }
    // Endgame databases the search asks below the root (none: null). Not owned.
    void SetEndgame(const EndgameOracle* endgame) { _endgame = endgame; }

private:
    struct Entry {
        std::uint64_t key = 0;
        std::int32_t score = 0;
        std::int16_t depth = -1;
        std::uint8_t bound = 0;
        std::uint8_t from = 0, to = 0;
        std::uint32_t takenKey = 0;
    };
    struct Aborted {};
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

    int Pvs(const Position& p, int depth, int alpha, int beta, int ply);
    int Quiescence(const Position& p, int alpha, int beta, int ply);
    void Order(const MoveList& moves, const Entry* entry, int ply);
    void Tick();
    bool Repeated(std::uint64_t hash) const;
    std::vector<Move> PrincipalVariation(const Position& p, int depth);

    const Variant& _v;
    Features _features;
    Evaluator _eval;
    std::vector<Entry> _table;
    std::uint64_t _mask;
    std::vector<MoveList> _lists;
    std::vector<Ordering> _orderings;
    std::vector<std::array<Move, 2>> _killers;
    std::vector<std::int16_t> _history;  // by from and to square, bounded
    std::vector<std::uint64_t> _path;
    std::atomic<bool> _stop{false};
    Limits _limits;
    std::uint64_t _nodes = 0;
    Move _rootBest;
    // The last first move of the running iteration that beat the best before it.
    bool _rootRaised = false;
    Move _rootRaisedMove;
    double _hardSeconds = 0;
    double _started = 0;
    const EndgameOracle* _endgame = nullptr;
};

}  // namespace Search
