#include "search/engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <random>
#include <span>

namespace Search {

namespace {

constexpr int kMaxPly = 128;
// Ordering keys: the hash move, then captures, killers and the history of quiet moves.
constexpr int kKillerKey = 1 << 27;
// History scores stay within this, under the killers' keys.
constexpr int kHistoryLimit = 1 << 14;
// What a pruned move returns: below any score, so it is never the best.
constexpr int kPruned = -kWin - 2;
// Hundredths of a man a quiet move is allowed to gain a ply, near the horizon.
constexpr int kFutilityMargin = 90;
using Table = TranspositionTable;
using Entry = Table::Entry;

// Late-move reductions by depth and move number: they grow with the logarithm of both.
const auto kReductions = [] {
    std::array<std::array<int, 64>, 64> r{};
    for (std::size_t d = 1; d < 64; ++d)
        for (std::size_t i = 1; i < 64; ++i)
            r[d][i] = static_cast<int>(0.5 + std::log(double(d)) * std::log(double(i)) / 2.0);
    return r;
}();

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::size_t HistoryIndex(const Move& m) {
    return static_cast<std::size_t>(m.from * kMaxSquares + m.to);
}

// Folds the 128-bit capture set into 32 bits, so a table entry can tell apart captures that share
// both end squares.
std::uint32_t TakenKey(const Move& m) {
    const auto low = static_cast<std::uint64_t>(m.captured);
    const auto high = static_cast<std::uint64_t>(m.captured >> 64);
    const std::uint64_t mixed = (low ^ (high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(mixed >> 32);
}

bool Same(const Move& a, const Move& b) {
    return a.from == b.from && a.to == b.to && a.captured == b.captured;
}

// Win scores count from the root, so they are stored relative to the node.
int ToTable(int score, int ply) {
    // A win at ply 7 scores 99993; stored from a node at ply 4 it becomes 99997, three plies away.
    // Read back at ply 6 it gives 99991, a win at ply 9.
    return score > kWin - kMaxPly ? score + ply : score < -kWin + kMaxPly ? score - ply : score;
}
int FromTable(int score, int ply) {
    return score > kWin - kMaxPly ? score - ply : score < -kWin + kMaxPly ? score + ply : score;
}

// Moves a history score toward +limit (a bonus) or -limit (a malus) by a share of the way
// left, so it never overflows and what the search learnt long ago weighs less.
void Learn(std::int16_t& score, int bonus) {
    score = static_cast<std::int16_t>(score + bonus - score * std::abs(bonus) / kHistoryLimit);
}

}  // namespace

int EndingOf(const DrawRules& rules, const Position& p) {
    // Every limited ending is against a lone king.
    if (rules.endings.empty() || (Count(p.pieces[Black]) != 1 && Count(p.pieces[White]) != 1))
        return -1;
    const auto material = [&p](Side side) {
        return Material{Count(p.pieces[side] & p.kings), Count(p.pieces[side] & ~p.kings)};
    };
    return LimitedEnding(rules, material(Black), material(White));
}

void GameHistory::Add(const Position& p) {
    auto men = [](const Position& q, Side side) { return q.pieces[side] & ~q.kings; };
    const bool kingsOnly = !_hashes.empty() && men(p, Black) == men(_last, Black) &&
                           men(p, White) == men(_last, White) &&
                           Count(p.Occupied()) == Count(_last.Occupied());
    if (!kingsOnly) _hashes.clear();
    _hashes.push_back(p.hash);
    if (_rules != nullptr) {
        const int ending = EndingOf(*_rules, p);
        _endingPlies = ending < 0                               ? -1
                       : ending == _ending && _endingPlies >= 0 ? _endingPlies + 1
                                                                : 0;
        _ending = ending;
    }
    _last = p;
}

std::vector<std::uint64_t> GameHistory::Before() const {
    return _hashes.empty() ? std::vector<std::uint64_t>{}
                           : std::vector<std::uint64_t>(_hashes.begin(), _hashes.end() - 1);
}

Engine::Engine(const Variant& v, int hashBits, Features features)
    : _v(v),
      _features(features),
      _eval(v, features.evaluation, features.weights),
      _table(hashBits),
      _lists(kMaxPly + 1),
      _orderings(kMaxPly + 1),
      _killers(kMaxPly + 1),
      _history(kMaxSquares * kMaxSquares, 0),
      _draw(v.Rule().Draw()),
      _counts(kMaxPly + 2) {}

void Engine::CountFromRoot(const Position& root, std::size_t history, int endingPlies) {
    DrawCounts& c = _counts[0];
    c.quiet = static_cast<int>(history);
    c.ending = EndingOf(_draw, root);
    c.endingPlies = std::max(endingPlies, 0);
}

void Engine::CountMove(const Position& p, const Move& move, const Position& child, int ply) {
    const DrawCounts& c = _counts[static_cast<std::size_t>(ply)];
    DrawCounts& next = _counts[static_cast<std::size_t>(ply) + 1];
    next.quiet = move.IsCapture() || !Has(p.kings, move.from) ? 0 : c.quiet + 1;
    next.ending = EndingOf(_draw, child);
    next.endingPlies = next.ending >= 0 && next.ending == c.ending ? c.endingPlies + 1 : 0;
}

int Engine::PliesToCountDraw(int ply) const {
    const DrawCounts& c = _counts[static_cast<std::size_t>(ply)];
    int left = 1 << 20;
    if (_draw.quietMoves > 0) left = 2 * _draw.quietMoves - c.quiet;
    if (c.ending >= 0)
        left = std::min(
            left, 2 * _draw.endings[static_cast<std::size_t>(c.ending / 2)].moves - c.endingPlies);
    return left;
}

void Engine::Tick() {
    if ((++_nodes & 1023) != 0) return;
    if (_stop.load(std::memory_order_relaxed)) throw Aborted{};
    if (_limits.maxNodes != 0 && _nodes >= _limits.maxNodes) throw Aborted{};
    if (_hardSeconds > 0 && Now() - _started >= _hardSeconds) throw Aborted{};
}

bool Engine::Repeated(std::uint64_t hash) const {
    // A position seen before with the same side to move (two plies apart at least).
    for (std::size_t i = _path.size() >= 2 ? _path.size() - 2 : 0; i-- > 0;) {
        // Pvs asks before pushing the hash itself, and an even distance means the same side to
        // move. With 6 hashes on the path, only indexes 2 and 0 can match.
        if (_path[i] == hash && (_path.size() - i) % 2 == 0) return true;
    }
    return false;
}

void Engine::Order(const MoveList& moves, const Entry* entry, int ply) {
    auto score = [&](const Move& m) {
        if (entry != nullptr && m.from == entry->from && m.to == entry->to &&
            TakenKey(m) == entry->takenKey) {
            return 1 << 30;
        }
        if (m.IsCapture()) return (1 << 28) + m.count;
        const auto& killers = _killers[static_cast<std::size_t>(ply)];
        if (Same(m, killers[0])) return kKillerKey;
        if (Same(m, killers[1])) return kKillerKey - 1;
        return static_cast<int>(_history[HistoryIndex(m)]);
    };
    Ordering& o = _orderings[static_cast<std::size_t>(ply)];
    o.size = moves.size();
    const std::size_t n = std::min(moves.size(), o.keys.size());
    for (std::size_t i = 0; i < n; ++i) {
        o.keys[i] = score(moves[i]);
        o.order[i] = static_cast<std::uint16_t>(i);
    }
}

std::size_t Engine::Ordering::Next(std::size_t i) {
    if (i >= keys.size()) return i;  // beyond the keys: in the generator's order
    const std::size_t n = std::min(size, keys.size());
    std::size_t best = i;
    for (std::size_t j = i + 1; j < n; ++j) {
        if (keys[order[j]] > keys[order[best]]) best = j;
    }
    // The ones passed over keep their order, as a stable sort would leave them.
    const std::uint16_t chosen = order[best];
    for (std::size_t j = best; j > i; --j) order[j] = order[j - 1];
    order[i] = chosen;
    return chosen;
}

int Engine::Quiescence(const Position& p, int alpha, int beta, int ply) {
    Tick();
    // At the ply limit the position is evaluated even with a capture pending, which keeps the list
    // index in range.
    if (ply >= kMaxPly || !HasCapture(_v, p)) return _eval(p);
    // A capture is forced: never stand pat while one is pending.
    MoveList& moves = _lists[static_cast<std::size_t>(ply)];
    GenerateMoves(_v, p, moves);
    int best = -kWin;
    for (const Move& m : moves) {
        const int score = -Quiescence(Play(_v, p, m), -beta, -alpha, ply + 1);
        if (score > best) best = score;
        if (score > alpha) alpha = score;
        if (alpha >= beta) break;
    }
    return best;
}

bool Engine::TableCut(const Entry* entry, int depth, int alpha, int beta, int ply,
                      int& score) const {
    if (entry == nullptr || ply == 0 || entry->depth < depth) return false;
    score = FromTable(entry->score, ply);
    const Table::Bound bound = entry->bound();
    return bound == Table::kExact || (bound == Table::kLower && score >= beta) ||
           (bound == Table::kUpper && score <= alpha);
}

bool Engine::Quiet(const Position& p, const Position& child, const Move& move, std::size_t i,
                   int ply) const {
    // Not a capture, a crowning, a killer, nor a step that offers the opponent a capture (an
    // exchange or a sacrifice is where tactics live).
    if (move.IsCapture() || Has(_v.PromotionRow(p.toMove), move.to)) return false;
    if (_orderings[static_cast<std::size_t>(ply)].KeyOf(i) >= kKillerKey - 1) return false;
    return !HasCapture(_v, child);
}

bool Engine::Threatened(const Position& p) const {
    if (!_features.extensions || HasCapture(_v, p)) return false;
    Position passed = p;
    passed.toMove = Opponent(p.toMove);
    return HasCapture(_v, passed);
}

int Engine::Reduction(const Position& p, const Position& child, const Move& move, std::size_t i,
                      int depth, int alpha, int beta, int ply) const {
    // Late quiet moves rarely matter: a shallower look first, the full depth only for one that
    // beats the best so far.
    if (!_features.reductions || depth < 3 || i < 3 || !Quiet(p, child, move, i, ply)) return 0;
    // The later the move and the deeper the node, the less a quiet move is worth a full look.
    int r = kReductions[static_cast<std::size_t>(std::min(depth, 63))]
                       [std::min<std::size_t>(i, 63)];
    if (beta - alpha != 1) --r;
    // The history says how often this step has cut elsewhere.
    const int key = _orderings[static_cast<std::size_t>(ply)].KeyOf(i);
    if (key > kHistoryLimit / 4) --r;
    if (key < -kHistoryLimit / 4) ++r;
    return std::clamp(r, 0, depth - 2);
}

std::size_t Engine::PruneFrom(const Position& p, const MoveList& moves, int depth, int alpha,
                              int beta, int ply) const {
    // A few plies from the horizon, with nothing to capture and the position far below alpha,
    // a quiet move will not lift it: only the first moves are searched (none but the first
    // when even a large margin does not reach alpha).
    const std::size_t all = moves.size();
    if (!_features.pruning || depth > 3 || ply == 0 || beta - alpha != 1) return all;
    if (moves.front().IsCapture() || std::abs(alpha) >= kWin - kMaxPly) return all;
    const int eval = _eval(p);
    if (eval + kFutilityMargin * depth <= alpha) return 1;
    if (eval <= alpha) return static_cast<std::size_t>(2 + depth * depth);
    return all;
}

int Engine::SearchMove(const Position& p, const Move& move, std::size_t i, int depth, int next,
                       int alpha, int beta, int ply, std::size_t pruneFrom) {
    const Position child = Play(_v, p, move);
    CountMove(p, move, child, ply);
    if (i == 0) return -Pvs(child, next, -beta, -alpha, ply + 1);
    if (i >= pruneFrom && Quiet(p, child, move, i, ply)) return kPruned;
    const int reduction = Reduction(p, child, move, i, depth, alpha, beta, ply);
    int score = -Pvs(child, next - reduction, -alpha - 1, -alpha, ply + 1);
    if (reduction > 0 && score > alpha) score = -Pvs(child, next, -alpha - 1, -alpha, ply + 1);
    if (score > alpha && score < beta) score = -Pvs(child, next, -beta, -alpha, ply + 1);
    return score;
}

void Engine::LearnCut(const Move& move, int depth, int ply, std::span<const Move* const> quiets) {
    if (move.IsCapture()) return;
    auto& killers = _killers[static_cast<std::size_t>(ply)];
    if (!Same(killers[0], move)) {
        killers[1] = killers[0];
        killers[0] = move;
    }
    const int bonus = std::min(8 * depth * depth, kHistoryLimit / 2);
    Learn(_history[HistoryIndex(move)], bonus);
    for (const Move* quiet : quiets) Learn(_history[HistoryIndex(*quiet)], -bonus);
}

int Engine::Pvs(const Position& p, int depth, int alpha, int beta, int ply) {
    // The counts are the path's, not the position's: where one can end within the search's
    // horizon, the table is keyed by the position and the plies the count has left, so a
    // score from a path with other counts is never taken (while the same count still cuts).
    const int countLeft = PliesToCountDraw(ply);
    if (ply > 0 && (countLeft <= 0 || Repeated(p.hash))) return 0;
    if (ply > 0 && _endgame != nullptr && Count(p.Occupied()) <= _endgame->MaxPieces()) {
        int known = 0;
        if (_endgame->Probe(p, known, countLeft)) return known;
    }
    // At the horizon, a side that must meet a capture threat gets one more ply: the static
    // score cannot see the shot. Its children (depth -1) stop there.
    const bool threatened = depth == 0 && ply < kMaxPly && Threatened(p);
    if ((depth <= 0 && !threatened) || ply >= kMaxPly) return Quiescence(p, alpha, beta, ply);
    if (threatened) depth = 1;
    Tick();

    const bool countsMatter = countLeft <= depth + 1;
    const std::uint64_t key = countsMatter ? p.hash ^ (0x9E3779B97F4A7C15ull * std::uint64_t(countLeft + 1)) : p.hash;
    const Entry* entry = _table.Probe(key);
    if (int stored = 0; TableCut(entry, depth, alpha, beta, ply, stored)) return stored;

    // Each ply has its own list; the children use the next ones.
    MoveList& moves = _lists[static_cast<std::size_t>(ply)];
    GenerateMoves(_v, p, moves);
    if (moves.empty()) return -kWin + ply;  // no move: lost
    Order(moves, entry, ply);
    Ordering& ordering = _orderings[static_cast<std::size_t>(ply)];
    // A single legal move (a forced capture, often) costs no depth.
    const int next = threatened ? -1 : moves.size() == 1 ? depth : depth - 1;

    const int alphaIn = alpha;
    int best = -kWin - 1;
    const Move* bestMove = &moves.front();
    // The quiet moves searched before a cut, to lower their history.
    std::array<const Move*, 64> quiets;
    std::size_t quietCount = 0;
    // Most nodes that cut do so on their first move: the score that decides the pruning is
    // asked for only after it, with the window the node was given.
    std::size_t pruneFrom = moves.size();
    _path.push_back(p.hash);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (i == 1) pruneFrom = PruneFrom(p, moves, depth, alphaIn, beta, ply);
        const Move& move = moves[ordering.Next(i)];
        const int score = SearchMove(p, move, i, depth, next, alpha, beta, ply, pruneFrom);
        if (score == kPruned) continue;
        if (score > best) {
            best = score;
            bestMove = &move;
        }
        if (ply == 0 && score > alpha) {
            _rootRaised = true;
            _rootRaisedMove = move;
        }
        if (score > alpha) alpha = score;
        if (alpha >= beta) {
            LearnCut(move, depth, ply, {quiets.data(), quietCount});
            break;
        }
        if (!move.IsCapture() && quietCount < quiets.size()) quiets[quietCount++] = &move;
    }
    _path.pop_back();
    // The root's answer is kept apart: its table entry may be overwritten deeper down.
    if (ply == 0) _rootBest = *bestMove;

    _table.Store(key, depth, ToTable(best, ply),
                 best >= beta      ? Table::kLower
                 : best <= alphaIn ? Table::kUpper
                                   : Table::kExact,
                 bestMove->from, bestMove->to, TakenKey(*bestMove));
    return best;
}

std::vector<Move> Engine::PrincipalVariation(const Position& root, int depth) {
    std::vector<Move> pv;
    Position p = root;
    MoveList moves;
    for (int i = 0; i < depth + 8; ++i) {
        const Entry* entry = _table.Probe(p.hash);
        if (entry == nullptr) break;
        GenerateMoves(_v, p, moves);
        auto it = std::find_if(moves.begin(), moves.end(), [&](const Move& m) {
            return m.from == entry->from && m.to == entry->to && TakenKey(m) == entry->takenKey;
        });
        if (it == moves.end()) break;
        pv.push_back(*it);
        p = Play(_v, p, *it);
    }
    return pv;
}

void Engine::Reset(const Limits& limits, const std::vector<std::uint64_t>& history) {
    _limits = limits;
    _hardSeconds = limits.maxSeconds > 0 ? limits.maxSeconds : limits.moveSeconds;
    _nodes = 0;
    _started = Now();
    _iterationEnd = _iterationLength = 0;
    // A fresh start every time, so the same position and limits give the same answer.
    _table.NewSearch(_features.keepTable);
    std::fill(_history.begin(), _history.end(), std::int16_t{0});
    for (auto& k : _killers) k = {Move{}, Move{}};
    for (auto& k : _killers) k[0].from = k[1].from = 0xFF;
    _path = history;
}

std::vector<int> Engine::RootOffsets(const Position& root, std::size_t count) const {
    std::vector<int> offsets(count, 0);
    // The blur shrinks with the material: a slip in the opening is human, endless wandering
    // around a won ending is not.
    const int noise = _limits.noise * Count(root.Occupied()) / Count(StartPosition(_v).Occupied());
    if (noise > 0) {
        std::mt19937_64 random(_limits.seed ^ root.hash);
        std::uniform_int_distribution<int> offset(-noise, noise);
        for (int& o : offsets) o = offset(random);
    }
    return offsets;
}

int Engine::SearchBlurred(const Position& root, const MoveList& rootMoves,
                          const std::vector<int>& offsets, int depth, Move& best) {
    // Every first move searched in full, its score blurred.
    int bestScore = -kWin - 1;
    best = rootMoves.front();
    _path.push_back(root.hash);
    for (std::size_t i = 0; i < rootMoves.size(); ++i) {
        const Position child = Play(_v, root, rootMoves[i]);
        CountMove(root, rootMoves[i], child, 0);
        const int score = -Pvs(child, depth - 1, -kWin, kWin, 1) + offsets[i];
        if (score > bestScore) {
            bestScore = score;
            best = rootMoves[i];
        }
    }
    _path.pop_back();
    return bestScore;
}

int Engine::SearchWindow(const Position& root, int depth, int last) {
    // A window around the last score; widened on the side it fails, until the score falls
    // inside.
    int delta = 25;
    int alpha = last - delta, beta = last + delta;
    for (;;) {
        const int score = Pvs(root, depth, alpha, beta, 0);
        if (score <= alpha)
            alpha = std::max(score - delta, -kWin - 1);
        else if (score >= beta)
            beta = std::min(score + delta, kWin + 1);
        else
            return score;
        delta *= 2;
    }
}

int Engine::SearchRoot(const Position& root, const MoveList& rootMoves,
                       const std::vector<int>& offsets, int depth, int last, Move& best) {
    if (_limits.noise > 0) return SearchBlurred(root, rootMoves, offsets, depth, best);
    const bool window = _features.aspiration && depth >= 4 && std::abs(last) < kWin - kMaxPly;
    const int score =
        window ? SearchWindow(root, depth, last) : Pvs(root, depth, -kWin - 1, kWin + 1, 0);
    best = _rootBest;
    return score;
}

bool Engine::OutOfTime(int depth, int& steady, const Move& best, Move& previous) {
    if (_limits.moveSeconds <= 0) return false;
    steady = depth > 1 && best == previous ? steady + 1 : 0;
    previous = best;
    const double now = Now() - _started;
    const double length = now - _iterationEnd;
    // The next iteration takes about as many times longer as this one took over the last.
    const double growth = _iterationLength > 0 ? std::clamp(length / _iterationLength, 1.5, 8.0) : 3.0;
    _iterationEnd = now;
    _iterationLength = length;
    const bool changed = depth > 1 && steady == 0;
    // The hard limit cuts an iteration short, and what it has searched still counts: a first
    // move that beats the last choice is played. So one is started when its first move, about
    // half of it, can be searched in time, more readily when the best move has just changed.
    if (now + growth * length > (changed ? 2.5 : 2.0) * _limits.moveSeconds) return true;
    // Later when the best move keeps changing (never by this share), sooner when it has held.
    const double share = changed ? 1.0 : steady >= 3 ? 0.4 : 0.7;
    return now >= share * _limits.moveSeconds;
}

void Engine::Record(const Position& root, int depth, int score, const Move& best, Result& result,
                    const std::function<void(const Iteration&)>& onIteration) {
    result.best = best;
    result.last.depth = depth;
    result.last.score = score;
    result.last.nodes = _nodes;
    result.last.seconds = Now() - _started;
    result.last.pv = PrincipalVariation(root, depth);
    if (result.last.pv.empty() || !(result.last.pv.front() == best)) result.last.pv = {best};
    if (onIteration) onIteration(result.last);
}

Result Engine::Think(const Position& root, const Limits& limits,
                     const std::vector<std::uint64_t>& history,
                     const std::function<void(const Iteration&)>& onIteration, int endingPlies) {
    Reset(limits, history);
    CountFromRoot(root, history.size(), endingPlies);
    Result result;
    MoveList rootMoves;
    GenerateMoves(_v, root, rootMoves);
    if (rootMoves.empty()) return result;
    result.hasMove = true;
    result.best = rootMoves.front();
    if (rootMoves.size() == 1 && limits.noise == 0) {
        result.last.depth = 0;
        result.last.pv = {rootMoves.front()};
        return result;
    }

    const std::vector<int> offsets = RootOffsets(root, rootMoves.size());
    const int maxDepth = Count(root.Occupied()) <= limits.endingPieces ? Limits{}.maxDepth : limits.maxDepth;
    int steady = 0;  // iterations the best move has held
    Move previous = result.best;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        _rootRaised = false;
        try {
            Move best;
            const int score = SearchRoot(root, rootMoves, offsets, depth, result.last.score, best);
            Record(root, depth, score, best, result, onIteration);
            // A won or lost position needs no deeper look.
            if (std::abs(score) > kWin - kMaxPly) break;
            if (OutOfTime(depth, steady, result.best, previous)) break;
        } catch (const Aborted&) {
            // A first move that beat the last iteration's choice in a deeper look is the
            // better answer, though the iteration did not end.
            if (_rootRaised && limits.noise == 0) result.best = _rootRaisedMove;
            _path = history;
            break;
        }
    }
    result.last.nodes = _nodes;
    result.seconds = Now() - _started;
    return result;
}

}  // namespace Search
