#include "search/perft.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "search/move_generator.h"

namespace Search {

namespace {

class Walker {
public:
    Walker(const Variant& v, int depth, bool unique)
        : _v(v), _unique(unique), _lists(static_cast<std::size_t>(depth)),
          _counts(static_cast<std::size_t>(depth), 0) {}

    void Walk(const Position& p, int ply) {
        MoveList& moves = _lists[static_cast<std::size_t>(ply)];
        if (ply + 1 == static_cast<int>(_counts.size())) {
            // The last ply is counted, not played.
            _counts[static_cast<std::size_t>(ply)] += CountMoves(_v, p, _unique, moves);
            return;
        }
        GenerateMoves(_v, p, moves);
        if (_unique) DropSameEffect(moves);
        _counts[static_cast<std::size_t>(ply)] += moves.size();
        if (ply + 1 == static_cast<int>(_counts.size())) return;
        // Perft never reads the hash: leaving it stale saves a share of every move.
        for (const Move& move : moves) Walk(PlayUnhashed(_v, p, move), ply + 1);
    }

    const std::vector<std::uint64_t>& Counts() const { return _counts; }

private:
    const Variant& _v;
    bool _unique;
    std::vector<MoveList> _lists;
    std::vector<std::uint64_t> _counts;
};

MoveList RootMoves(const Variant& v, const Position& p, bool unique) {
    MoveList moves;
    GenerateMoves(v, p, moves);
    if (unique) DropSameEffect(moves);
    return moves;
}

}  // namespace

std::vector<Division> Divide(const Variant& v, const Position& p, int depth, bool unique,
                             int threads) {
    std::vector<Division> result;
    if (depth < 1) return result;
    for (const Move& move : RootMoves(v, p, unique)) result.push_back({move, 1});
    if (depth == 1) return result;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < result.size(); i = next++) {
            Walker one(v, depth - 1, unique);
            one.Walk(Play(v, p, result[i].move), 0);
            result[i].count = one.Counts().back();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return result;
}

std::vector<std::uint64_t> Perft(const Variant& v, const Position& p, int depth, bool unique,
                                 int threads) {
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(std::max(depth, 0)), 0);
    if (depth < 1) return counts;
    if (threads <= 1) {
        Walker walker(v, depth, unique);
        walker.Walk(p, 0);
        return walker.Counts();
    }
    const MoveList roots = RootMoves(v, p, unique);
    counts[0] = roots.size();
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    auto work = [&] {
        for (std::size_t i = next++; i < roots.size() && depth > 1; i = next++) {
            Walker walker(v, depth - 1, unique);
            walker.Walk(Play(v, p, roots[i]), 0);
            const std::lock_guard<std::mutex> lock(mutex);
            for (std::size_t d = 0; d < walker.Counts().size(); ++d) counts[d + 1] += walker.Counts()[d];
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return counts;
}

}  // namespace Search
