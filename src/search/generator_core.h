#pragma once
// The move generator's core, written once for either width of square set: one machine word
// for boards up to 10x10, 128 bits for 12x12. The caller picks the record a found move
// becomes: the full Move, or a small record that is all perft needs to play and count.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "search/position.h"
#include "search/variant.h"

namespace Search::Core {

using Word = std::uint64_t;

template <class Set>
inline Set One(int square) {
    if constexpr (std::is_same_v<Set, Word>) {
        return Word{1} << square;
    } else {
        return Bit(square);
    }
}
template <class Set>
inline bool In(Set set, int square) {
    return (set & One<Set>(square)) != 0;
}
template <class Set>
inline int PopLow(Set& set) {
    if constexpr (std::is_same_v<Set, Word>) {
        const int square = std::countr_zero(set);
        set &= set - 1;
        return square;
    } else {
        return PopLowest(set);
    }
}

// A position on one width of set, the pieces held as the mover's and the other side's (no
// hash): no lookup by side on the way to a set, and a move swaps the two.
template <class Set>
struct Board {
    Set own = 0;
    Set other = 0;
    Set kings = 0;
    Side toMove = Black;

    Set Occupied() const { return own | other; }
};

template <class Set>
Board<Set> Narrow(const Position& p) {
    return {static_cast<Set>(p.pieces[p.toMove]), static_cast<Set>(p.pieces[Opponent(p.toMove)]),
            static_cast<Set>(p.kings), p.toMove};
}

// What perft keeps of a move: enough to play it, rank it and tell repeats apart.
template <class Set>
struct Compact {
    Set captured;
    std::uint8_t from;
    std::uint8_t to;
    std::uint8_t count;
    std::uint8_t kingsTaken;
    std::int8_t firstKing;
};

template <class Record>
inline constexpr bool kFullMove = std::is_same_v<Record, Move>;

template <class Record>
bool SameEffect(const Record& a, const Record& b) {
    return a.from == b.from && a.to == b.to && a.captured == b.captured;
}

// Rays as bit masks: 1 << r for ray r (see Variant).
inline constexpr unsigned kAllRays = 0b1111;
inline constexpr unsigned kUpRays = 0b1001;
inline constexpr unsigned kDownRays = 0b0110;

inline constexpr unsigned ForwardRays(Side side) {
    return side == Black ? kUpRays : kDownRays;
}

// The index steps of the four rays on the usual layouts, known when compiling, so that every
// whole-set shift is by a constant: -h, h + 1, h, -h - 1 with h half the board size.
template <int Size>
struct FixedSteps {
    static constexpr std::array<int, kRayCount> kOffset{-Size / 2, Size / 2 + 1, Size / 2,
                                                        -Size / 2 - 1};
    explicit FixedSteps(const Variant&) {}
    static constexpr int Offset(int r) { return kOffset[static_cast<std::size_t>(r)]; }
    static bool Fits(const Variant& v) {
        for (int r = 0; r < kRayCount; ++r) {
            if (v.Offset(r) != Offset(r)) return false;
        }
        return v.BoardSize() == Size;
    }
};

// Any other layout: the steps read from the variant.
struct VariantSteps {
    std::array<int, kRayCount> offset;
    explicit VariantSteps(const Variant& v) {
        for (int r = 0; r < kRayCount; ++r) offset[static_cast<std::size_t>(r)] = v.Offset(r);
    }
    int Offset(int r) const { return offset[static_cast<std::size_t>(r)]; }
};

// A variant's board seen through one width of set and one kind of steps.
template <class SetType, class Steps>
struct Geometry {
    using Set = SetType;

    const Variant& v;
    Steps steps;
    Set all;
    std::array<Set, 2> promotion;
    // Whether captures can be counted without records: the ranking looks at nothing but
    // the length of a sequence (free choice, or the majority rule alone).
    bool countable;
    bool longestOnly;

    explicit Geometry(const Variant& variant)
        : v(variant),
          steps(variant),
          all(static_cast<Set>(variant.AllSquares())),
          promotion{static_cast<Set>(variant.PromotionRow(Black)),
                    static_cast<Set>(variant.PromotionRow(White))} {
        const bool single = variant.priority.size() == 1;
        longestOnly = single && variant.priority[0] == CutOrder::MultipleCut;
        countable = longestOnly || (single && variant.priority[0] == CutOrder::FreeChoice);
    }

    int Offset(int r) const { return steps.Offset(r); }
    // A set moved one step along (or against) ray r. Squares pushed off the board land on a
    // gap or outside it: callers mask with a set of pieces or with all.
    Set Along(Set set, int r) const {
        const int offset = Offset(r);
        return offset > 0 ? set << offset : set >> -offset;
    }
    Set Back(Set set, int r) const {
        const int offset = Offset(r);
        return offset > 0 ? set >> offset : set << -offset;
    }
};

// The capture search of one piece. Taken pieces stay on the board as obstacles until the
// move is over (nobody jumps them again); the mover is lifted off its start box, so a
// sequence may cross it or end there.
template <class G, class Sink>
struct CaptureSearch {
    using Set = typename G::Set;

    const G& g;
    const Variant& v;
    Set occupied;  // every piece but the mover, taken ones included
    Set enemy;
    Set kings;
    Set taken = 0;
    // The piece's parameters; they never change along a sequence.
    unsigned rays;
    bool flying;    // with a fixed landing: look past empty boxes for the piece to take
    bool fixedEnd;  // land right behind the taken piece
    bool takesKings;
    Set stopRow;  // a pawn capturing backwards ends its sequence here (0: never)
    Sink& out;
    int from;
    int found = 0;  // complete sequences so far
    int count = 0;
    int kingsTaken = 0;
    int firstKing = -1;  // jump index of the first king taken, -1: none
    // Left uninitialised: only the first count entries count.
    std::array<std::uint8_t, kMaxSteps> path;
    std::array<std::uint8_t, kMaxSteps> pieces;

    CaptureSearch(const G& geometry, const Board<Set>& p, int square, Sink& out_)
        : g(geometry), v(geometry.v), out(out_), from(square) {
        const Side side = p.toMove;
        const bool king = In(p.kings, square);
        occupied = p.Occupied() & ~One<Set>(square);
        enemy = p.other;
        kings = p.kings;
        rays = king || v.backwardPawnCaptures ? kAllRays : ForwardRays(side);
        flying = king && v.flyingKings;
        fixedEnd = !king || v.kingLandsBehind;
        takesKings = king || v.pawnsTakeKings;
        stopRow =
            !king && v.pawnStopsOnFarRow && v.backwardPawnCaptures ? g.promotion[side] : Set{0};
    }

    bool Empty(int square) const { return !In(occupied, square); }

    void Push(int landing, int piece) {
        const auto i = static_cast<std::size_t>(count);
        path[i] = static_cast<std::uint8_t>(landing);
        pieces[i] = static_cast<std::uint8_t>(piece);
        if (In(kings, piece)) {
            if (firstKing < 0) firstKing = count;
            ++kingsTaken;
        }
        ++count;
        taken |= One<Set>(piece);
    }
    void Pop() {
        --count;
        const int piece = pieces[static_cast<std::size_t>(count)];
        taken &= ~One<Set>(piece);
        if (In(kings, piece)) {
            --kingsTaken;
            if (firstKing == count) firstKing = -1;
        }
    }

    // The first landing index of a free-landing capture along the ray (-1: none).
    int FreeLanding(const std::uint8_t* ray, int length, int& piece) const {
        if (length < 2) return -1;
        int k = 0;
        while (k < length - 1 && Empty(ray[k])) ++k;
        if (k == length - 1) return -1;
        piece = ray[k];
        if (!In(enemy, piece) || !Empty(ray[k + 1]) || In(taken, piece)) return -1;
        return k + 1;
    }

    // Whether a free-landing king on square, having just taken piece, captures again.
    bool GoesOn(int square, int piece) {
        taken |= One<Set>(piece);
        bool goesOn = false;
        for (int r = 0; r < kRayCount && !goesOn; ++r) {
            if ((rays >> r & 1) == 0) continue;
            int next = 0;
            goesOn = FreeLanding(v.Ray(square, r), v.RayLength(square, r), next) >= 0;
        }
        taken &= ~One<Set>(piece);
        return goesOn;
    }

    // A man's (or a short king's) jumps: an enemy piece one step along the ray and a free
    // box right behind it, tested on square sets rather than by walking the ray.
    void ShortJumpsFrom(int square) {
        if (In(stopRow, square)) return;
        const Set targets = (takesKings ? enemy : enemy & ~kings) & ~taken;
        // A piece taken earlier in the sequence counts as free to land on.
        const Set free = g.all & ~(occupied & ~taken);
        const Set here = One<Set>(square);
#pragma GCC unroll 4
        for (int r = 0; r < kRayCount; ++r) {
            if ((rays >> r & 1) == 0) continue;
            const Set near = g.Along(here, r) & targets;
            if (near == 0 || (g.Along(near, r) & free) == 0) continue;
            const int piece = square + g.Offset(r);
            Push(piece + g.Offset(r), piece);
            From(piece + g.Offset(r));
            Pop();
        }
    }

    void From(int square) {
        const int before = found;
        if (count < kMaxSteps && fixedEnd && !flying) {
            ShortJumpsFrom(square);
        } else if (count < kMaxSteps) {
            for (int r = 0; r < kRayCount; ++r) {
                if ((rays >> r & 1) == 0) continue;
                const std::uint8_t* ray = v.Ray(square, r);
                const int length = v.RayLength(square, r);
                if (fixedEnd) {
                    if (In(stopRow, square)) continue;
                    if (length < 2) continue;
                    int k = 0;
                    if (flying) {
                        while (k < length && Empty(ray[k])) ++k;
                        if (k == length) continue;
                    } else if (Empty(ray[0])) {
                        continue;
                    }
                    const int piece = ray[k];
                    if (!In(enemy, piece)) continue;
                    const bool king = In(kings, piece);
                    if (!takesKings && king) continue;
                    if (k == length - 1) continue;
                    const int landing = ray[k + 1];
                    // A piece taken earlier in the sequence counts as free to land on.
                    if (!Empty(landing) && !In(taken, landing)) continue;
                    if (k > 0 && king) continue;  // a distant king only with a free landing
                    if (In(taken, piece)) continue;
                    Push(landing, piece);
                    From(landing);
                    Pop();
                } else {
                    int piece = 0;
                    const int first = FreeLanding(ray, length, piece);
                    if (first < 0) continue;
                    // A capture is carried out in full: when a landing box goes on, the
                    // boxes where the king would have to stop are not offered.
                    std::array<bool, kMaxRay> goesOn{};
                    int end = first;
                    bool anyGoesOn = false;
                    for (; end < length && Empty(ray[end]); ++end) {
                        goesOn[static_cast<std::size_t>(end)] = GoesOn(ray[end], piece);
                        anyGoesOn = anyGoesOn || goesOn[static_cast<std::size_t>(end)];
                    }
                    for (int i = first; i < end; ++i) {
                        if (anyGoesOn && !goesOn[static_cast<std::size_t>(i)]) continue;
                        Push(ray[i], piece);
                        From(ray[i]);
                        Pop();
                    }
                }
            }
        }
        if (count > 0 && found == before) {
            out.Found(*this, square);
            ++found;
        }
    }
};

// Keeps every complete sequence as a record in a list.
template <class List>
struct ListSink {
    using Record = typename List::value_type;
    List& out;

    template <class Search>
    void Found(const Search& s, int square) {
        Record& done = out.emplace_back();
        done.from = static_cast<std::uint8_t>(s.from);
        done.to = static_cast<std::uint8_t>(square);
        done.count = static_cast<std::uint8_t>(s.count);
        done.kingsTaken = static_cast<std::uint8_t>(s.kingsTaken);
        done.firstKing = static_cast<std::int8_t>(s.firstKing);
        if constexpr (kFullMove<Record>) {
            done.captured = static_cast<Bits>(s.taken);
            std::copy_n(s.path.begin(), s.count, done.path.begin());
            std::copy_n(s.pieces.begin(), s.count, done.taken.begin());
        } else {
            done.captured = s.taken;
        }
    }

    template <class Jumps, class Set>
    void Short(const Jumps& s, Set here, Set taken, int count, int firstKing) {
        Record& done = out.emplace_back();
        done.captured = taken;
        done.from = static_cast<std::uint8_t>(s.from);
        done.to = static_cast<std::uint8_t>(PopLow(here));
        done.count = static_cast<std::uint8_t>(count);
        done.kingsTaken = static_cast<std::uint8_t>(Count(taken & s.kings));
        done.firstKing = static_cast<std::int8_t>(firstKing);
    }
};

// The sequences of a piece that jumps only over its neighbours (a man, or a king that does
// not fly), found on square sets alone: no path, no square numbers. The same sequences as
// CaptureSearch finds for such a piece, for sinks that need no path.
template <class G, class Sink>
struct ShortJumps {
    using Set = typename G::Set;

    const G& g;
    Sink& sink;
    int from;
    Set targets;   // the pieces it may take
    Set occupied;  // every piece but the mover
    Set kings;
    Set stopRow;
    unsigned rays;

    ShortJumps(const G& geometry, const Board<Set>& p, int square, Sink& out)
        : g(geometry), sink(out), from(square), kings(p.kings) {
        const Variant& v = g.v;
        const Side side = p.toMove;
        const bool king = In(p.kings, square);
        targets = king || v.pawnsTakeKings ? p.other : p.other & ~p.kings;
        occupied = p.Occupied() & ~One<Set>(square);
        stopRow =
            !king && v.pawnStopsOnFarRow && v.backwardPawnCaptures ? g.promotion[side] : Set{0};
        rays = king || v.backwardPawnCaptures ? kAllRays : ForwardRays(side);
    }

    void Run() { From(One<Set>(from), 0, 0, -1); }

    // The boxes where the piece may land after a jump from here, by ray (0: none).
    Set Landing(Set here, Set taken, int count, int r) const {
        if (count >= kMaxSteps || (here & stopRow) != 0 || (rays >> r & 1) == 0) return 0;
        // A piece taken earlier in the sequence counts as free to land on.
        const Set free = g.all & ~(occupied & ~taken);
        return g.Along(g.Along(here, r) & targets & ~taken, r) & free;
    }
    bool Jumps(Set here, Set taken, int count) const {
        Set any = 0;
#pragma GCC unroll 4
        for (int r = 0; r < kRayCount; ++r) any |= Landing(here, taken, count, r);
        return any != 0;
    }

    // Kept out of line: inlining a recursion that branches four ways multiplies the code.
    // A jump that ends the sequence is told apart here, which spares most calls.
    [[gnu::noinline]] void From(Set here, Set taken, int count, int firstKing) {
#pragma GCC unroll 4
        for (int r = 0; r < kRayCount; ++r) {
            const Set landing = Landing(here, taken, count, r);
            if (landing == 0) continue;
            const Set piece = g.Along(here, r);
            const Set after = taken | piece;
            const int first = firstKing < 0 && (piece & kings) != 0 ? count : firstKing;
            if (Jumps(landing, after, count + 1)) {
                From(landing, after, count + 1, first);
            } else {
                sink.Short(*this, landing, after, count + 1, first);
            }
        }
    }
};

struct PieceRange {
    std::uint32_t begin;
    std::uint32_t end;
    std::int64_t score;
    bool king;
};

template <class Record>
std::int32_t Value(CutOrder order, const Record& move) {
    switch (order) {
        case CutOrder::MultipleCut:
        case CutOrder::MultipleCutWithLead:
            return move.count;
        case CutOrder::MultipleLeadCut:
            return move.kingsTaken;
        case CutOrder::CaptureKinFirst:
            return move.firstKing;
        default:
            return 0;
    }
}

// One criterion on one piece's sequences: compacts them to those it keeps and returns its
// value, as the board model's ranking does.
template <class List>
std::int32_t Rank(CutOrder order, PieceRange& piece, List& moves) {
    using Record = typename List::value_type;
    const auto begin = moves.begin() + piece.begin;
    const auto end = moves.begin() + piece.end;
    // Keeps the sequences that pass, in order.
    auto keep = [&](auto&& pred) {
        auto kept = begin;
        for (auto it = begin; it != end; ++it) {
            if (!pred(*it)) continue;
            if (kept != it) *kept = *it;
            ++kept;
        }
        piece.end = static_cast<std::uint32_t>(kept - moves.begin());
    };
    switch (order) {
        case CutOrder::FreeChoice:
            return 0;
        case CutOrder::CaptureWithLead:
            return piece.king ? 1 : 0;
        case CutOrder::MultipleCutWithLead:
            if (!piece.king) return 0;
            [[fallthrough]];
        case CutOrder::MultipleCut:
        case CutOrder::MultipleLeadCut: {
            std::int32_t best = std::numeric_limits<std::int32_t>::min();
            for (auto it = begin; it != end; ++it) best = std::max(best, Value(order, *it));
            keep([&](const Record& m) { return Value(order, m) == best; });
            return best;
        }
        case CutOrder::CaptureKinFirst: {
            std::int32_t best = std::numeric_limits<std::int32_t>::max();
            for (auto it = begin; it != end; ++it) {
                if (it->firstKing >= 0) best = std::min<std::int32_t>(best, it->firstKing);
            }
            if (best == std::numeric_limits<std::int32_t>::max()) return 0;
            keep([&](const Record& m) { return m.firstKing == best; });
            return 10 - best;
        }
    }
    return 0;
}

template <class List>
void ApplyPriority(const Variant& v, std::span<PieceRange> pieces, List& out) {
    if (v.priority.size() == 1 && v.priority[0] == CutOrder::FreeChoice) return;
    for (std::size_t j = 0; j < v.priority.size(); ++j) {
        const std::int64_t weight = v.priorityWeight[j];
        for (PieceRange& piece : pieces) piece.score += weight * Rank(v.priority[j], piece, out);
    }
    std::int64_t best = std::numeric_limits<std::int64_t>::min();
    for (const PieceRange& piece : pieces) best = std::max(best, piece.score);
    std::size_t n = 0;
    for (const PieceRange& piece : pieces) {
        if (piece.score != best) continue;
        for (std::uint32_t i = piece.begin; i < piece.end; ++i) {
            if (n != i) out[n] = out[i];
            ++n;
        }
    }
    out.resize(n);
}

// The men of the side to move that have a first jump, all at once: an enemy piece one step
// along a capture ray and a free box right behind it.
template <class G>
[[gnu::always_inline]] inline typename G::Set MenThatJump(const G& g,
                                                          const Board<typename G::Set>& p) {
    using Set = typename G::Set;
    const Variant& v = g.v;
    const Side side = p.toMove;
    Set men = p.own & ~p.kings;
    if (v.pawnStopsOnFarRow && v.backwardPawnCaptures) men &= ~g.promotion[side];
    const Set enemy = p.other;
    const Set targets = v.pawnsTakeKings ? enemy : enemy & ~p.kings;
    const Set empty = g.all & ~p.Occupied();
    const unsigned rays = v.backwardPawnCaptures ? kAllRays : ForwardRays(side);
    Set jumpers = 0;
#pragma GCC unroll 4
    for (int r = 0; r < kRayCount; ++r) {
        if ((rays >> r & 1) != 0) jumpers |= men & g.Back(targets & g.Back(empty, r), r);
    }
    return jumpers;
}

// Whether the king on square has a first jump: the cheap test that spares most positions
// the full capture search.
template <class G>
bool KingCanJump(const G& g, const Board<typename G::Set>& p, int square) {
    using Set = typename G::Set;
    const Variant& v = g.v;
    const Set occupied = p.Occupied() & ~One<Set>(square);
    const Set enemy = p.other;
    const bool fixedEnd = v.kingLandsBehind;
    if (fixedEnd && !v.flyingKings) {
        // Short jumps only: an adjacent piece to take and an empty box right behind it.
        const Set here = One<Set>(square);
        const Set free = g.all & ~occupied;
#pragma GCC unroll 4
        for (int r = 0; r < kRayCount; ++r) {
            const Set near = g.Along(here, r) & enemy;
            if (near != 0 && (g.Along(near, r) & free) != 0) return true;
        }
        return false;
    }
    for (int r = 0; r < kRayCount; ++r) {
        const std::uint8_t* ray = v.Ray(square, r);
        const int length = v.RayLength(square, r);
        if (length < 2) continue;
        int k = 0;
        while (k < length - 1 && !In(occupied, ray[k])) ++k;
        if (k >= length - 1) continue;
        const int piece = ray[k];
        if (!In(enemy, piece) || In(occupied, ray[k + 1])) continue;
        if (fixedEnd && k > 0 && In(p.kings, piece)) continue;
        return true;
    }
    return false;
}

// Fills out (cleared first) with the legal captures; false when there are none.
template <class G, class List>
bool GenerateCaptures(const G& g, const Board<typename G::Set>& p, List& out) {
    using Set = typename G::Set;
    out.clear();
    // Only the men with a first jump and the kings can start a capture: most positions have
    // neither, and walking every piece here was a large share of the time.
    const Set kings = p.own & p.kings;
    Set starters = MenThatJump(g, p) | kings;
    if (starters == 0) return false;
    std::array<PieceRange, kMaxSquares> ranges;
    std::size_t rangeCount = 0;
    while (starters != 0) {
        const int square = PopLow(starters);
        const bool king = In(kings, square);
        if (king && !KingCanJump(g, p, square)) continue;
        const auto begin = static_cast<std::uint32_t>(out.size());
        ListSink<List> sink{out};
        if constexpr (kFullMove<typename List::value_type>) {
            CaptureSearch<G, ListSink<List>>(g, p, square, sink).From(square);
        } else if (!king || (g.v.kingLandsBehind && !g.v.flyingKings)) {
            ShortJumps<G, ListSink<List>>(g, p, square, sink).Run();
        } else {
            CaptureSearch<G, ListSink<List>>(g, p, square, sink).From(square);
        }
        if (out.size() != begin) {
            ranges[rangeCount++] = {begin, static_cast<std::uint32_t>(out.size()), 0, king};
        }
    }
    if (rangeCount == 0) return false;
    // A lone sequence survives every criterion.
    if (out.size() == 1) return true;
    ApplyPriority(g.v, std::span(ranges.data(), rangeCount), out);
    return true;
}

template <class List>
void Step(List& out, int from, int to) {
    auto& move = out.emplace_back();
    move.from = static_cast<std::uint8_t>(from);
    move.to = static_cast<std::uint8_t>(to);
    if constexpr (kFullMove<typename List::value_type>) {
        move.path[0] = move.to;
    } else {
        move.captured = 0;
        move.count = 0;
    }
}

// Fills out with the legal moves of the side to move.
template <class G, class List>
void GenerateAll(const G& g, const Board<typename G::Set>& p, List& out) {
    using Set = typename G::Set;
    if (GenerateCaptures(g, p, out)) return;
    const Variant& v = g.v;
    const Side side = p.toMove;
    const Set empty = g.all & ~p.Occupied();
    const unsigned forward = ForwardRays(side);
    // Men step one box forward: a shift of the whole set per direction.
#pragma GCC unroll 4
    for (int r = 0; r < kRayCount; ++r) {
        if ((forward >> r & 1) == 0) continue;
        for (Set to = g.Along(p.own & ~p.kings, r) & empty; to != 0;) {
            const int square = PopLow(to);
            Step(out, square - g.Offset(r), square);
        }
    }
    for (Set set = p.own & p.kings; set != 0;) {
        const int square = PopLow(set);
        for (int r = 0; r < kRayCount; ++r) {
            const std::uint8_t* ray = v.Ray(square, r);
            const int length = v.RayLength(square, r);
            const int reach = v.flyingKings ? length : std::min(length, 1);
            for (int i = 0; i < reach && In(empty, ray[i]); ++i) Step(out, square, ray[i]);
        }
    }
}

// Drops the alternatives that repeat an earlier one's effect, keeping the first of each.
template <class List>
void DropSameEffect(List& moves) {
    if (moves.size() < 2 || moves.front().count == 0) return;
    std::size_t n = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto kept = moves.begin() + static_cast<std::ptrdiff_t>(n);
        const bool repeat = std::any_of(moves.begin(), kept, [&](const auto& earlier) {
            return SameEffect(earlier, moves[i]);
        });
        if (repeat) continue;
        if (n != i) moves[n] = moves[i];
        ++n;
    }
    moves.resize(n);
}

// Counts complete sequences without keeping them, where the ranking needs nothing but their
// length: every sequence (free choice) or the longest ones (majority rule alone).
struct Tally {
    bool longestOnly;
    bool unique;
    bool unsure = false;  // a sequence may repeat another's effect: count from records
    int best = 0;
    std::uint64_t count = 0;

    template <class Search>
    void Found(const Search& s, int) {
        Ended(s.count);
    }
    template <class Jumps, class Set>
    void Short(const Jumps&, Set, Set, int length, int) {
        Ended(length);
    }
    void Ended(int length) { Add(1, length); }
    // n sequences of one length.
    void Add(std::uint64_t n, int length) {
        if (n == 0 || (longestOnly && length < best)) return;
        if (longestOnly && length > best) {
            best = length;
            count = 0;
        }
        count += n;
        // Two sequences of one man with the same effect need at least three jumps (in fact
        // a loop of four); they are rare enough at the leaves to count from records.
        if (unique && length >= 3) unsure = true;
    }
};

// The quiet moves of the side to move, counted: the free boxes ahead of every piece.
template <class G>
std::uint64_t CountQuiet(const G& g, const Board<typename G::Set>& p) {
    using Set = typename G::Set;
    const Variant& v = g.v;
    const Side side = p.toMove;
    const Set empty = g.all & ~p.Occupied();
    const unsigned forward = ForwardRays(side);
    std::uint64_t count = 0;
    const Set men = p.own & ~p.kings;
#pragma GCC unroll 4
    for (int r = 0; r < kRayCount; ++r) {
        if ((forward >> r & 1) == 0) continue;
        count += static_cast<std::uint64_t>(Count(g.Along(men, r) & empty));
    }
    for (Set set = p.own & p.kings; set != 0;) {
        const int square = PopLow(set);
        if (!v.flyingKings) {
            const Set here = One<Set>(square);
#pragma GCC unroll 4
            for (int r = 0; r < kRayCount; ++r) count += (g.Along(here, r) & empty) != 0;
            continue;
        }
        for (int r = 0; r < kRayCount; ++r) {
            const std::uint8_t* ray = v.Ray(square, r);
            const int length = v.RayLength(square, r);
            for (int i = 0; i < length && In(empty, ray[i]); ++i) ++count;
        }
    }
    return count;
}

// The men's captures of one jump, tallied on whole sets: one landing box per man and ray.
// Returns the men left to search one by one: those with a landing box that may lead on.
template <class G>
typename G::Set TallySingleJumps(const G& g, const Board<typename G::Set>& p,
                                 typename G::Set jumpers, Tally& tally) {
    using Set = typename G::Set;
    const Variant& v = g.v;
    const Set empty = g.all & ~p.Occupied();
    const Set targets = v.pawnsTakeKings ? p.other : p.other & ~p.kings;
    // Where a second jump may land: an empty box or a man's start box (it has left it). The
    // piece taken first is never two steps from where the man landed.
    const Set free = empty | jumpers;
    const unsigned rays = v.backwardPawnCaptures ? kAllRays : ForwardRays(p.toMove);
    std::array<Set, kRayCount> landed{};
    Set goesOn = 0;  // boxes from which a jump may follow
#pragma GCC unroll 4
    for (int r = 0; r < kRayCount; ++r) {
        if ((rays >> r & 1) == 0) continue;
        landed[static_cast<std::size_t>(r)] = g.Along(g.Along(jumpers, r) & targets, r) & empty;
        goesOn |= g.Back(g.Back(free, r) & targets, r);
    }
    Set searched = 0;
#pragma GCC unroll 4
    for (int r = 0; r < kRayCount; ++r) {
        searched |= g.Back(g.Back(landed[static_cast<std::size_t>(r)] & goesOn, r), r);
    }
    searched &= jumpers;
    std::uint64_t count = 0;
#pragma GCC unroll 4
    for (int r = 0; r < kRayCount; ++r) {
        const Set mine = g.Along(g.Along(searched, r), r);
        count += static_cast<std::uint64_t>(Count(landed[static_cast<std::size_t>(r)] & ~mine));
    }
    tally.Add(count, 1);
    return searched;
}

// How many legal moves the side to move has, without making them (perft's last ply).
template <class G, class List>
std::uint64_t CountMoves(const G& g, const Board<typename G::Set>& p, bool unique, List& scratch) {
    using Set = typename G::Set;
    if (g.countable) {
        const Set jumpers = MenThatJump(g, p);
        const Set kings = p.own & p.kings;
        if (jumpers == 0 && kings == 0) return CountQuiet(g, p);
        Tally tally{g.longestOnly, unique};
        // Where men capture forwards only, a capture is mostly one jump: those are counted
        // for all men at once. With backward captures too, so many may go on that the
        // bulk count cost more than it saved (International perft, measured).
        const Set searched = jumpers != 0 && !g.v.backwardPawnCaptures
                                 ? TallySingleJumps(g, p, jumpers, tally)
                                 : jumpers;
        for (Set set = searched | kings; set != 0 && !tally.unsure;) {
            const int square = PopLow(set);
            if (In(kings, square)) {
                if (!KingCanJump(g, p, square)) continue;
                // A king may reach one box by two routes.
                if (unique) {
                    tally.unsure = true;
                    break;
                }
            }
            if (!In(kings, square) || (g.v.kingLandsBehind && !g.v.flyingKings)) {
                ShortJumps<G, Tally>(g, p, square, tally).Run();
            } else {
                CaptureSearch<G, Tally>(g, p, square, tally).From(square);
            }
        }
        if (!tally.unsure) return tally.count > 0 ? tally.count : CountQuiet(g, p);
    }
    if (GenerateCaptures(g, p, scratch)) {
        if (unique) DropSameEffect(scratch);
        return scratch.size();
    }
    return CountQuiet(g, p);
}

template <class G, class Record>
Board<typename G::Set> Play(const G& g, const Board<typename G::Set>& p, const Record& move) {
    using Set = typename G::Set;
    const Side side = p.toMove;
    const Set from = One<Set>(move.from);
    const Set to = One<Set>(move.to);
    const auto captured = static_cast<Set>(move.captured);
    Board<Set> next;
    next.own = p.other & ~captured;
    next.other = (p.own & ~from) | to;
    next.kings = p.kings & ~(captured | from);
    if ((p.kings & from) != 0 || (g.promotion[side] & to) != 0) next.kings |= to;
    next.toMove = Opponent(side);
    return next;
}

// Calls run with the geometry that fits the variant: constant steps on the usual layouts,
// one machine word up to 10x10.
template <class Run>
decltype(auto) WithGeometry(const Variant& v, Run&& run) {
    if (v.FitsInWord() && FixedSteps<8>::Fits(v)) return run(Geometry<Word, FixedSteps<8>>(v));
    if (v.FitsInWord() && FixedSteps<10>::Fits(v)) {
        return run(Geometry<Word, FixedSteps<10>>(v));
    }
    if (FixedSteps<12>::Fits(v)) return run(Geometry<Bits, FixedSteps<12>>(v));
    return run(Geometry<Bits, VariantSteps>(v));
}

}  // namespace Search::Core
