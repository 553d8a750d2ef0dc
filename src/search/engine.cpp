#include "search/engine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <random>

namespace Search {

namespace {

constexpr int kMaxPly = 128;
constexpr std::uint8_t kExact = 1, kLower = 2, kUpper = 3;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
    return score > kWin - kMaxPly ? score + ply : score < -kWin + kMaxPly ? score - ply : score;
}
int FromTable(int score, int ply) {
    return score > kWin - kMaxPly ? score - ply : score < -kWin + kMaxPly ? score + ply : score;
}

}  // namespace

void GameHistory::Add(const Position& p) {
    auto men = [](const Position& q, Side side) { return q.pieces[side] & ~q.kings; };
    const bool kingsOnly = !_hashes.empty() && men(p, Black) == men(_last, Black) &&
                           men(p, White) == men(_last, White) &&
                           Count(p.Occupied()) == Count(_last.Occupied());
    if (!kingsOnly) _hashes.clear();
    _hashes.push_back(p.hash);
    _last = p;
}

Engine::Engine(const Variant& v, int hashBits)
    : _v(v),
      _eval(v),
      _table(std::size_t{1} << hashBits),
      _mask((std::uint64_t{1} << hashBits) - 1),
      _lists(kMaxPly + 1),
      _killers(kMaxPly + 1),
      _history(kMaxSquares * kMaxSquares, 0) {}

void Engine::Tick() {
    if ((++_nodes & 1023) != 0) return;
    if (_stop.load(std::memory_order_relaxed)) throw Aborted{};
    if (_limits.maxNodes != 0 && _nodes >= _limits.maxNodes) throw Aborted{};
    if (_limits.maxSeconds > 0 && Now() - _started >= _limits.maxSeconds) throw Aborted{};
}

bool Engine::Repeated(std::uint64_t hash) const {
    // A position seen before with the same side to move (two plies apart at least).
    for (std::size_t i = _path.size() >= 2 ? _path.size() - 2 : 0; i-- > 0;) {
        if (_path[i] == hash && (_path.size() - i) % 2 == 0) return true;
    }
    return false;
}

void Engine::Order(MoveList& moves, const Entry* entry, int ply) {
    auto score = [&](const Move& m) {
        if (entry != nullptr && m.from == entry->from && m.to == entry->to &&
            TakenKey(m) == entry->takenKey) {
            return 1 << 30;
        }
        if (m.IsCapture()) return (1 << 28) + m.count;
        const auto& killers = _killers[static_cast<std::size_t>(ply)];
        if (Same(m, killers[0])) return 1 << 27;
        if (Same(m, killers[1])) return (1 << 27) - 1;
        return _history[static_cast<std::size_t>(m.from * kMaxSquares + m.to)];
    };
    // Insertion sort on precomputed keys: lists are short and stay in a stable order.
    std::array<int, 512> keys;
    const std::size_t n = std::min(moves.size(), keys.size());
    for (std::size_t i = 0; i < n; ++i) keys[i] = score(moves[i]);
    for (std::size_t i = 1; i < n; ++i) {
        const int key = keys[i];
        if (key <= keys[i - 1]) continue;
        const Move move = moves[i];
        std::size_t j = i;
        for (; j > 0 && keys[j - 1] < key; --j) {
            keys[j] = keys[j - 1];
            moves[j] = moves[j - 1];
        }
        keys[j] = key;
        moves[j] = move;
    }
}

int Engine::Quiescence(const Position& p, int alpha, int beta, int ply) {
    Tick();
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

int Engine::Pvs(const Position& p, int depth, int alpha, int beta, int ply) {
    if (ply > 0 && Repeated(p.hash)) return 0;
    if (depth <= 0 || ply >= kMaxPly) return Quiescence(p, alpha, beta, ply);
    Tick();

    Entry& entry = _table[p.hash & _mask];
    const bool hit = entry.key == p.hash;
    if (hit && ply > 0 && entry.depth >= depth) {
        const int stored = FromTable(entry.score, ply);
        if (entry.bound == kExact) return stored;
        if (entry.bound == kLower && stored >= beta) return stored;
        if (entry.bound == kUpper && stored <= alpha) return stored;
    }

    // Each ply has its own list; the children use the next ones.
    MoveList& moves = _lists[static_cast<std::size_t>(ply)];
    GenerateMoves(_v, p, moves);
    if (moves.empty()) return -kWin + ply;  // no move: lost
    Order(moves, hit ? &entry : nullptr, ply);
    // A single legal move (a forced capture, often) costs no depth.
    const int next = moves.size() == 1 ? depth : depth - 1;

    const int alphaIn = alpha;
    int best = -kWin - 1;
    const Move* bestMove = &moves.front();
    _path.push_back(p.hash);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Position child = Play(_v, p, moves[i]);
        int score;
        if (i == 0) {
            score = -Pvs(child, next, -beta, -alpha, ply + 1);
        } else {
            score = -Pvs(child, next, -alpha - 1, -alpha, ply + 1);
            if (score > alpha && score < beta) score = -Pvs(child, next, -beta, -alpha, ply + 1);
        }
        if (score > best) {
            best = score;
            bestMove = &moves[i];
        }
        if (score > alpha) alpha = score;
        if (alpha >= beta) {
            if (!moves[i].IsCapture()) {
                auto& killers = _killers[static_cast<std::size_t>(ply)];
                if (!Same(killers[0], moves[i])) {
                    killers[1] = killers[0];
                    killers[0] = moves[i];
                }
                _history[static_cast<std::size_t>(moves[i].from * kMaxSquares + moves[i].to)] +=
                    depth * depth;
            }
            break;
        }
    }
    _path.pop_back();
    // The root's answer is kept apart: its table entry may be overwritten deeper down.
    if (ply == 0) _rootBest = *bestMove;

    entry.key = p.hash;
    entry.depth = static_cast<std::int16_t>(depth);
    entry.score = ToTable(best, ply);
    entry.bound = best >= beta ? kLower : best <= alphaIn ? kUpper : kExact;
    entry.from = bestMove->from;
    entry.to = bestMove->to;
    entry.takenKey = TakenKey(*bestMove);
    return best;
}

std::vector<Move> Engine::PrincipalVariation(const Position& root, int depth) {
    std::vector<Move> pv;
    Position p = root;
    MoveList moves;
    for (int i = 0; i < depth + 8; ++i) {
        const Entry& entry = _table[p.hash & _mask];
        if (entry.key != p.hash) break;
        GenerateMoves(_v, p, moves);
        auto it = std::find_if(moves.begin(), moves.end(), [&](const Move& m) {
            return m.from == entry.from && m.to == entry.to && TakenKey(m) == entry.takenKey;
        });
        if (it == moves.end()) break;
        pv.push_back(*it);
        p = Play(_v, p, *it);
    }
    return pv;
}

Result Engine::Think(const Position& root, const Limits& limits,
                     const std::vector<std::uint64_t>& history,
                     const std::function<void(const Iteration&)>& onIteration) {
    _limits = limits;
    _nodes = 0;
    _started = Now();
    // A fresh start every time, so the same position and limits give the same answer.
    std::fill(_table.begin(), _table.end(), Entry{});
    std::fill(_history.begin(), _history.end(), 0);
    for (auto& k : _killers) k = {Move{}, Move{}};
    for (auto& k : _killers) k[0].from = k[1].from = 0xFF;
    _path = history;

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

    std::vector<int> offsets(rootMoves.size(), 0);
    // The blur shrinks with the material: a slip in the opening is human, endless wandering
    // around a won ending is not.
    const int noise = limits.noise * Count(root.Occupied()) / Count(StartPosition(_v).Occupied());
    if (noise > 0) {
        std::mt19937_64 random(limits.seed ^ root.hash);
        std::uniform_int_distribution<int> offset(-noise, noise);
        for (int& o : offsets) o = offset(random);
    }

    const int maxDepth =
        Count(root.Occupied()) <= limits.endingPieces ? Limits{}.maxDepth : limits.maxDepth;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        try {
            Move best = rootMoves.front();
            int bestScore = -kWin - 1;
            if (limits.noise > 0) {
                // Every first move searched in full, its score blurred.
                _path.push_back(root.hash);
                for (std::size_t i = 0; i < rootMoves.size(); ++i) {
                    const int score =
                        -Pvs(Play(_v, root, rootMoves[i]), depth - 1, -kWin, kWin, 1) + offsets[i];
                    if (score > bestScore) {
                        bestScore = score;
                        best = rootMoves[i];
                    }
                }
                _path.pop_back();
            } else {
                bestScore = Pvs(root, depth, -kWin - 1, kWin + 1, 0);
                best = _rootBest;
            }
            result.best = best;
            result.last.depth = depth;
            result.last.score = bestScore;
            result.last.nodes = _nodes;
            result.last.seconds = Now() - _started;
            result.last.pv = PrincipalVariation(root, depth);
            if (result.last.pv.empty() || !(result.last.pv.front() == best)) result.last.pv = {best};
            if (onIteration) onIteration(result.last);
            // A won or lost position needs no deeper look.
            if (std::abs(bestScore) > kWin - kMaxPly) break;
        } catch (const Aborted&) {
            _path = history;
            break;
        }
    }
    result.last.nodes = _nodes;
    result.seconds = Now() - _started;
    return result;
}

}  // namespace Search
