#include "search/perft.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "generator_core.h"
#include "search/move_generator.h"

namespace Search {

namespace {

// The walk on one geometry, with small move records: perft needs neither the path of a
// capture nor the hash.
template <class G>
class Walker {
public:
    Walker(const G& g, int depth, bool unique)
        : _g(g),
          _unique(unique),
          _lists(static_cast<std::size_t>(depth)),
          _counts(static_cast<std::size_t>(depth), 0) {}

    void Walk(const Position& p) { Walk(Core::Narrow<Set>(p), 0); }

    const std::vector<std::uint64_t>& Counts() const { return _counts; }

private:
    using Set = typename G::Set;
    using List = std::vector<Core::Compact<Set>>;

    void Walk(const Core::Board<Set>& p, int ply) {
        List& moves = _lists[static_cast<std::size_t>(ply)];
        if (ply + 1 == static_cast<int>(_counts.size())) {
            // The last ply is counted, not played.
            _counts[static_cast<std::size_t>(ply)] += Core::CountMoves(_g, p, _unique, moves);
            return;
        }
        moves.clear();
        Core::GenerateAll(_g, p, moves);
        if (_unique) Core::DropSameEffect(moves);
        _counts[static_cast<std::size_t>(ply)] += moves.size();
        if (ply + 2 == static_cast<int>(_counts.size())) {
            // The replies are the last ply: count them here, without a call per move.
            List& scratch = _lists[static_cast<std::size_t>(ply + 1)];
            std::uint64_t leaves = 0;
            for (const auto& move : moves) {
                leaves += Core::CountMoves(_g, Core::Play(_g, p, move), _unique, scratch);
            }
            _counts[static_cast<std::size_t>(ply + 1)] += leaves;
            return;
        }
        for (const auto& move : moves) Walk(Core::Play(_g, p, move), ply + 1);
    }

    const G& _g;
    bool _unique;
    std::vector<List> _lists;
    std::vector<std::uint64_t> _counts;
};

// The counts of perft(1) to perft(depth) from p.
std::vector<std::uint64_t> Walk(const Variant& v, const Position& p, int depth, bool unique) {
    return Core::WithGeometry(v, [&](const auto& g) {
        Walker walker(g, depth, unique);
        walker.Walk(p);
        return walker.Counts();
    });
}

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
            result[i].count = Walk(v, Play(v, p, result[i].move), depth - 1, unique).back();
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
    if (threads <= 1) return Walk(v, p, depth, unique);
    const MoveList roots = RootMoves(v, p, unique);
    counts[0] = roots.size();
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    auto work = [&] {
        for (std::size_t i = next++; i < roots.size() && depth > 1; i = next++) {
            const std::vector<std::uint64_t> below =
                Walk(v, Play(v, p, roots[i]), depth - 1, unique);
            const std::lock_guard<std::mutex> lock(mutex);
            for (std::size_t d = 0; d < below.size(); ++d) counts[d + 1] += below[d];
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    return counts;
}

}  // namespace Search
