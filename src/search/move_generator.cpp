#include "search/move_generator.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace Search {

namespace {

constexpr int kAllRays[] = {0, 1, 2, 3};
constexpr int kUpRays[] = {0, 3};
constexpr int kDownRays[] = {1, 2};

std::span<const int> ForwardRays(Side side) {
    return side == Black ? std::span<const int>(kUpRays) : std::span<const int>(kDownRays);
}

// The capture search of one piece. Taken pieces stay on the board as obstacles until the
// move is over (nobody jumps them again); the mover is lifted off its start box, so a
// sequence may cross it or end there.
struct CaptureSearch {
    const Variant& v;
    Bits occupied;  // every piece but the mover, taken ones included
    Bits enemy;
    Bits kings;
    Bits taken = 0;
    // The piece's parameters; they never change along a sequence.
    std::span<const int> rays;
    bool kingMover;
    bool flying;      // with a fixed landing: look past empty boxes for the piece to take
    bool fixedEnd;    // land right behind the taken piece
    bool takesKings;
    Bits stopRow;  // a pawn capturing backwards ends its sequence here (0: never)
    Move move;
    MoveList& out;

    // A constructor rather than aggregate initialisation: the latter zeroes the whole
    // search, move arrays included, once per capturing piece.
    CaptureSearch(const Variant& variant, Bits occupied_, Bits enemy_, Bits kings_,
                  std::span<const int> rays_, bool kingMover_, bool flying_, bool fixedEnd_,
                  bool takesKings_, Bits stopRow_, int from, MoveList& out_)
        : v(variant), occupied(occupied_), enemy(enemy_), kings(kings_), rays(rays_),
          kingMover(kingMover_), flying(flying_), fixedEnd(fixedEnd_), takesKings(takesKings_),
          stopRow(stopRow_), out(out_) {
        move.from = static_cast<std::uint8_t>(from);
    }

    bool Empty(int square) const { return !Has(occupied, square); }

    void Push(int landing, int piece) {
        const auto i = static_cast<std::size_t>(move.count);
        move.path[i] = static_cast<std::uint8_t>(landing);
        move.taken[i] = static_cast<std::uint8_t>(piece);
        if (Has(kings, piece)) {
            if (move.firstKing < 0) move.firstKing = static_cast<std::int8_t>(move.count);
            ++move.kingsTaken;
        }
        ++move.count;
        taken |= Bit(piece);
    }
    void Pop() {
        --move.count;
        const int piece = move.taken[static_cast<std::size_t>(move.count)];
        taken &= ~Bit(piece);
        if (Has(kings, piece)) {
            --move.kingsTaken;
            if (move.firstKing == move.count) move.firstKing = -1;
        }
    }

    // The first landing index of a free-landing capture along the ray (-1: none).
    int FreeLanding(const std::uint8_t* ray, int length, int& piece) const {
        if (length < 2) return -1;
        int k = 0;
        while (k < length - 1 && Empty(ray[k])) ++k;
        if (k == length - 1) return -1;
        piece = ray[k];
        if (!Has(enemy, piece) || !Empty(ray[k + 1]) || Has(taken, piece)) return -1;
        return k + 1;
    }

    // Whether a free-landing king on square, having just taken piece, captures again.
    bool GoesOn(int square, int piece) {
        taken |= Bit(piece);
        bool goesOn = false;
        for (int r : rays) {
            int next = 0;
            if (FreeLanding(v.Ray(square, r), v.RayLength(square, r), next) >= 0) {
                goesOn = true;
                break;
            }
        }
        taken &= ~Bit(piece);
        return goesOn;
    }

    // A man's (or a short king's) jumps: an enemy piece one step along the ray and a free
    // box right behind it, tested on square sets rather than by walking the ray.
    void ShortJumpsFrom(int square) {
        if (Has(stopRow, square)) return;
        const Bits targets = (takesKings ? enemy : enemy & ~kings) & ~taken;
        // A piece taken earlier in the sequence counts as free to land on.
        const Bits blocked = occupied & ~taken;
        for (int r : rays) {
            const Bits behind = v.Behind(square, r);
            if ((v.Near(square, r) & targets) == 0 || behind == 0 || (behind & blocked) != 0) {
                continue;
            }
            const std::uint8_t* ray = v.Ray(square, r);
            Push(ray[1], ray[0]);
            From(ray[1]);
            Pop();
        }
    }

    void From(int square) {
        const std::size_t before = out.size();
        if (move.count < kMaxSteps && fixedEnd && !flying) {
            ShortJumpsFrom(square);
        } else if (move.count < kMaxSteps) {
            for (int r : rays) {
                const std::uint8_t* ray = v.Ray(square, r);
                const int length = v.RayLength(square, r);
                if (fixedEnd) {
                    if (Has(stopRow, square)) continue;
                    if (length < 2) continue;
                    int k = 0;
                    if (flying) {
                        while (k < length && Empty(ray[k])) ++k;
                        if (k == length) continue;
                    } else if (Empty(ray[0])) {
                        continue;
                    }
                    const int piece = ray[k];
                    if (!Has(enemy, piece)) continue;
                    const bool king = Has(kings, piece);
                    if (!takesKings && king) continue;
                    if (k == length - 1) continue;
                    const int landing = ray[k + 1];
                    // A piece taken earlier in the sequence counts as free to land on.
                    if (!Empty(landing) && !Has(taken, landing)) continue;
                    if (k > 0 && king) continue;  // a distant king only with a free landing
                    if (Has(taken, piece)) continue;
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
        if (move.count > 0 && out.size() == before) {
            Move& done = out.emplace_back(move);
            done.to = static_cast<std::uint8_t>(square);
            done.captured = taken;
        }
    }
};

struct PieceRange {
    std::uint32_t begin;
    std::uint32_t end;
    std::int64_t score;
    bool king;
};

std::int32_t Value(CutOrder order, const Move& move) {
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
std::int32_t Rank(CutOrder order, PieceRange& piece, MoveList& moves) {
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
            keep([&](const Move& m) { return Value(order, m) == best; });
            return best;
        }
        case CutOrder::CaptureKinFirst: {
            std::int32_t best = std::numeric_limits<std::int32_t>::max();
            for (auto it = begin; it != end; ++it) {
                if (it->firstKing >= 0) best = std::min<std::int32_t>(best, it->firstKing);
            }
            if (best == std::numeric_limits<std::int32_t>::max()) return 0;
            keep([&](const Move& m) { return m.firstKing == best; });
            return 10 - best;
        }
    }
    return 0;
}

void ApplyPriority(const Variant& v, std::span<PieceRange> pieces, MoveList& out) {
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

CaptureSearch SearchFor(const Variant& v, const Position& p, int square, MoveList& out) {
    const Side side = p.toMove;
    const bool king = Has(p.kings, square);
    const std::span<const int> rays =
        king || v.backwardPawnCaptures ? std::span<const int>(kAllRays) : ForwardRays(side);
    const Bits stopRow = !king && v.pawnStopsOnFarRow && v.backwardPawnCaptures
                             ? v.PromotionRow(side)
                             : Bits{0};
    return CaptureSearch(v, p.Occupied() & ~Bit(square), p.pieces[Opponent(side)], p.kings,
                         rays, king, king && v.flyingKings, !king || v.kingLandsBehind,
                         king || v.pawnsTakeKings, stopRow, square, out);
}

// A set moved one step against ray r, on either set width. Only the squares that land on
// the board's squares matter to the callers, which mask the result with a set of pieces.
template <class Set>
Set StepBack(const Variant& v, Set set, int r) {
    const int offset = v.Offset(r);
    return offset > 0 ? set >> offset : set << -offset;
}
template <class Set>
Set StepAlong(const Variant& v, Set set, int r) {
    const int offset = v.Offset(r);
    return offset > 0 ? set << offset : set >> -offset;
}

template <class Set>
Set Jumpers(const Variant& v, Set men, Set targets, Set empty, std::span<const int> rays) {
    Set jumpers = 0;
    for (int r : rays) jumpers |= men & StepBack(v, targets & StepBack(v, empty, r), r);
    return jumpers;
}

// The men of the side to move that have a first jump, all at once: an enemy piece one step
// along a capture ray and a free box right behind it.
Bits MenThatJump(const Variant& v, const Position& p) {
    const Side side = p.toMove;
    Bits men = p.pieces[side] & ~p.kings;
    if (v.pawnStopsOnFarRow && v.backwardPawnCaptures) men &= ~v.PromotionRow(side);
    const Bits enemy = p.pieces[Opponent(side)];
    const Bits targets = v.pawnsTakeKings ? enemy : enemy & ~p.kings;
    const Bits empty = p.Empty(v);
    const std::span<const int> rays =
        v.backwardPawnCaptures ? std::span<const int>(kAllRays) : ForwardRays(side);
    if (v.FitsInWord()) {
        using Word = std::uint64_t;
        return Jumpers<Word>(v, static_cast<Word>(men), static_cast<Word>(targets),
                             static_cast<Word>(empty), rays);
    }
    return Jumpers<Bits>(v, men, targets, empty, rays);
}

// How many forward steps the men have: one shift of the set per direction.
template <class Set>
std::uint64_t ManSteps(const Variant& v, Set men, Set empty, Side side) {
    std::uint64_t count = 0;
    for (int r : ForwardRays(side)) {
        count += static_cast<std::uint64_t>(Count(StepAlong(v, men, r) & empty));
    }
    return count;
}

// Whether the piece on square has a first jump: the cheap test that spares most positions
// the full capture search.
bool CanJump(const Variant& v, const Position& p, int square) {
    const Side side = p.toMove;
    const bool king = Has(p.kings, square);
    const Bits occupied = p.Occupied() & ~Bit(square);
    const Bits enemy = p.pieces[Opponent(side)];
    const std::span<const int> rays =
        king || v.backwardPawnCaptures ? std::span<const int>(kAllRays) : ForwardRays(side);
    const bool fixedEnd = !king || v.kingLandsBehind;
    if (fixedEnd && !king && v.pawnStopsOnFarRow && v.backwardPawnCaptures &&
        Has(v.PromotionRow(side), square)) {
        return false;
    }
    const bool flying = king && v.flyingKings;
    const bool takesKings = king || v.pawnsTakeKings;
    if (fixedEnd && !flying) {
        // Short jumps only: an adjacent piece to take and an empty box right behind it.
        const Bits targets = takesKings ? enemy : enemy & ~p.kings;
        for (int r : rays) {
            if ((v.Near(square, r) & targets) != 0 && v.Behind(square, r) != 0 &&
                (v.Behind(square, r) & occupied) == 0) {
                return true;
            }
        }
        return false;
    }
    for (int r : rays) {
        const std::uint8_t* ray = v.Ray(square, r);
        const int length = v.RayLength(square, r);
        if (length < 2) continue;
        int k = 0;
        if (!fixedEnd || flying) {
            const int last = fixedEnd ? length : length - 1;
            while (k < last && !Has(occupied, ray[k])) ++k;
            if (k >= length - 1) continue;
        } else if (!Has(occupied, ray[0])) {
            continue;
        }
        const int piece = ray[k];
        if (!Has(enemy, piece) || Has(occupied, ray[k + 1])) continue;
        if (fixedEnd) {
            const bool isKing = Has(p.kings, piece);
            if ((!takesKings && isKing) || (k > 0 && isKing)) continue;
        }
        return true;
    }
    return false;
}

}  // namespace

namespace {

// Fills out (cleared first) with the legal captures; false when there are none.
bool GenerateCaptures(const Variant& v, const Position& p, MoveList& out) {
    out.clear();
    const Side side = p.toMove;
    std::array<PieceRange, kMaxSquares> pieces;
    std::size_t pieceCount = 0;
    // Only the men with a first jump and the kings can start a capture: most positions have
    // neither, and walking every piece here was a large share of the time.
    const Bits kings = p.pieces[side] & p.kings;
    for (Bits set = MenThatJump(v, p) | kings; set != 0;) {
        const int square = PopLowest(set);
        if (Has(kings, square) && !CanJump(v, p, square)) continue;
        const auto begin = static_cast<std::uint32_t>(out.size());
        CaptureSearch search = SearchFor(v, p, square, out);
        search.From(square);
        if (out.size() != begin) {
            pieces[pieceCount++] = {begin, static_cast<std::uint32_t>(out.size()), 0,
                                    Has(p.kings, square)};
        }
    }
    if (pieceCount == 0) return false;
    // A lone sequence survives every criterion.
    if (out.size() == 1) return true;
    ApplyPriority(v, std::span(pieces.data(), pieceCount), out);
    return true;
}

}  // namespace

void GenerateMoves(const Variant& v, const Position& p, MoveList& out) {
    if (GenerateCaptures(v, p, out)) return;
    const Side side = p.toMove;
    const Bits empty = p.Empty(v);
    // Men step one box forward: a shift of the whole set per direction.
    for (int r : ForwardRays(side)) {
        for (Bits to = v.Shift(p.pieces[side] & ~p.kings, r) & empty; to != 0;) {
            const int square = PopLowest(to);
            Move& move = out.emplace_back();
            move.from = static_cast<std::uint8_t>(square - v.Offset(r));
            move.to = static_cast<std::uint8_t>(square);
            move.path[0] = move.to;
        }
    }
    for (Bits set = p.pieces[side] & p.kings; set != 0;) {
        const int square = PopLowest(set);
        for (int r : kAllRays) {
            const std::uint8_t* ray = v.Ray(square, r);
            const int length = v.RayLength(square, r);
            const int reach = v.flyingKings ? length : std::min(length, 1);
            for (int i = 0; i < reach && Has(empty, ray[i]); ++i) {
                Move& move = out.emplace_back();
                move.from = static_cast<std::uint8_t>(square);
                move.to = ray[i];
                move.path[0] = ray[i];
            }
        }
    }
}

void DropSameEffect(MoveList& moves) {
    if (moves.size() < 2 || !moves.front().IsCapture()) return;
    std::size_t n = 0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const bool repeat = std::any_of(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(n),
                                        [&](const Move& kept) { return kept.SameEffect(moves[i]); });
        if (repeat) continue;
        if (n != i) moves[n] = moves[i];
        ++n;
    }
    moves.resize(n);
}

std::uint64_t CountMoves(const Variant& v, const Position& p, bool unique, MoveList& scratch) {
    // The capture test and the capture generation are one pass: most positions fail the
    // cheap first-jump tests inside it, and those with a capture need the list anyway.
    if (GenerateCaptures(v, p, scratch)) {
        if (unique) DropSameEffect(scratch);
        return scratch.size();
    }
    // Quiet moves only: count the free boxes ahead of every piece.
    const Bits empty = p.Empty(v);
    const Side side = p.toMove;
    std::uint64_t count = 0;
    const Bits men = p.pieces[side] & ~p.kings;
    count += v.FitsInWord() ? ManSteps<std::uint64_t>(v, static_cast<std::uint64_t>(men),
                                                      static_cast<std::uint64_t>(empty), side)
                            : ManSteps<Bits>(v, men, empty, side);
    for (Bits set = p.pieces[side] & p.kings; set != 0;) {
        const int square = PopLowest(set);
        for (int r : kAllRays) {
            if (!v.flyingKings) {
                count += (v.Near(square, r) & empty) != 0;
                continue;
            }
            const std::uint8_t* ray = v.Ray(square, r);
            const int length = v.RayLength(square, r);
            for (int i = 0; i < length && Has(empty, ray[i]); ++i) ++count;
        }
    }
    return count;
}

bool HasCapture(const Variant& v, const Position& p) {
    if (MenThatJump(v, p) != 0) return true;
    for (Bits set = p.pieces[p.toMove] & p.kings; set != 0;) {
        if (CanJump(v, p, PopLowest(set))) return true;
    }
    return false;
}

}  // namespace Search
