/*
 * Scores a position for the side to move: its own features minus the opponent's, then corrections
 * that depend on how empty the board is. The constructor turns the variant's board into square
 * sets once, so scoring is mostly masking and population counts. The call operator sums Side for
 * both players, weighs the Material lead by the pieces gone, then either damps a drawish flying
 * king endgame and returns, or lets Hunt guide the side ahead. The variant is held by reference
 * and must outlive the evaluator.
 */
#include "search/evaluation.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace Search {

Evaluation::Evaluation(const Variant& v)
    : _v(v), _kingValue(v.flyingKings ? 300 : 160), _startPieces(Count(StartPosition(v).Occupied())) {
    const int n = v.BoardSize();
    for (Bits squares = v.AllSquares(); squares != 0;) {
        const int s = PopLowest(squares);
        const VecInt c = v.Coordinate(s);
        // Both sides count from their own first row, 0 there and n - 1 on the far row, so later
        // code needs no case per side.
        _advance[Black][static_cast<std::size_t>(s)] = c.y;
        _advance[White][static_cast<std::size_t>(s)] = n - 1 - c.y;
        for (Search::Side side : {Black, White}) {
            const int rows = _advance[side][static_cast<std::size_t>(s)];
            // Grows faster near the far row. On 12x12 the last row gives 33 + 30 = 63, the most
            // six bits hold; a thirteenth row would give 72 and throw.
            const int score = rows * 3 + (rows * rows) / 4;
            if (score >> kAdvanceBits != 0)
                throw std::logic_error("a board too long for the advancement's bits");
            for (int k = 0; k < kAdvanceBits; ++k) {
                // A score of 33 is binary 100001, so the square joins sets 0 and 5 and later
                // counts as 1 + 32.
                if ((score >> k) & 1) _advanceBits[side][static_cast<std::size_t>(k)] |= Bit(s);
            }
            if (n - 1 - rows <= 4) _nearCrowning[side] |= Bit(s);
        }
        if (c.y == 0) _backRank[Black] |= Bit(s);
        if (c.y == n - 1) _backRank[White] |= Bit(s);
        // Four columns and rows in the middle of an even board: 2 to 5 on 8x8, 3 to 6 on 10x10.
        const int lo = n / 2 - 2, hi = (n - 1) / 2 + 2;
        if (c.x >= lo && c.x <= hi && c.y >= lo && c.y <= hi) _centre |= Bit(s);
        if (c.x == 0 || c.y == 0 || c.x == n - 1 || c.y == n - 1) _edge |= Bit(s);
        // The long diagonal of the board, whichever colour the pieces stand on.
        if (c.x == c.y || c.x + c.y == n - 1) _mainDiagonal |= Bit(s);
    }
    for (Bits from = v.AllSquares(); from != 0;) {
        const int s = PopLowest(from);
        const VecInt c = v.Coordinate(s);
        for (Bits to = v.AllSquares(); to != 0;) {
            const int t = PopLowest(to);
            const VecInt d = v.Coordinate(t);
            // Indexed by side, so the order must stay Black, then White.
            const int ahead[2] = {d.y - c.y, c.y - d.y};
            for (Search::Side side : {Black, White}) {
                const int rows = ahead[side];
                if (rows > 0 && std::abs(d.x - c.x) <= rows) _cone[side][static_cast<std::size_t>(s)] |= Bit(t);
            }
        }
    }
}

int Evaluation::Side(const Position& p, Search::Side side) const {
    const Bits men = p.pieces[side] & ~p.kings;
    const Bits kings = p.pieces[side] & p.kings;
    const Search::Side other = Opponent(side);
    const Bits enemy = p.pieces[other];
    const int n = _v.BoardSize();
    int score = 100 * Count(men) + _kingValue * Count(kings);
    const bool enemyHasMen = (enemy & ~p.kings) != 0;
    const auto& advance = _advanceBits[side];
    for (int k = 0; k < kAdvanceBits; ++k)
        score += Count(men & advance[static_cast<std::size_t>(k)]) << k;
    for (Bits set = men & _nearCrowning[side]; set != 0;) {
        const int s = PopLowest(set);
        // A runaway: nothing of the enemy stands in the cone up to the far row.
        if ((_cone[side][static_cast<std::size_t>(s)] & enemy) == 0) {
            const int left = n - 1 - _advance[side][static_cast<std::size_t>(s)];
            // With flying kings, one row to go adds 200 * 5 / 8 = 125 and four rows add 50. The
            // mask keeps left at 4 or less, so the bonus stays positive.
            score += (_kingValue - 100) * (6 - left) / 8;
        }
    }
    // Guarding the first row matters only while the enemy still has men to crown.
    if (enemyHasMen) score += 6 * Count(men & _backRank[side]);
    score += 4 * Count(p.pieces[side] & _centre);
    return score;
}

int Evaluation::Material(const Position& p, Search::Side side) const {
    const int kings = Count(p.pieces[side] & p.kings);
    return 100 * (Count(p.pieces[side]) - kings) + _kingValue * kings;
}

int Evaluation::KingMobility(const Position& p, int square) const {
    const Bits occupied = p.Occupied();
    int moves = 0;
    for (int r = 0; r < kRayCount; ++r) {
        const std::uint8_t* ray = _v.Ray(square, r);
        // The minimum also covers a ray of length 0 at the board's edge, where there is no box to
        // read.
        const int length = _v.flyingKings ? _v.RayLength(square, r) : std::min(1, _v.RayLength(square, r));
        for (int i = 0; i < length && !Has(occupied, ray[i]); ++i) ++moves;
    }
    return moves;
}

int Evaluation::Hunt(const Position& p, Search::Side strong) const {
    const Search::Side weak = Opponent(strong);
    const Bits hunters = p.pieces[strong] & p.kings;
    const Bits prey = p.pieces[weak];
    if (hunters == 0 || prey == 0) return 0;
    const int total = Count(p.Occupied());
    const bool preyHasMen = (prey & ~p.kings) != 0;
    if (preyHasMen && total > 8) return 0;
    int score = 0;
    // Each king near its closest target, so the chase makes progress instead of shuffling.
    for (Bits set = hunters; set != 0;) {
        const VecInt c = _v.Coordinate(PopLowest(set));
        // Larger than any distance on the board, so the first target always replaces it.
        int nearest = _v.BoardSize();
        for (Bits targets = prey; targets != 0;) {
            const VecInt d = _v.Coordinate(PopLowest(targets));
            nearest = std::min(nearest, std::max(std::abs(d.x - c.x), std::abs(d.y - c.y)));
        }
        score -= 3 * nearest;
    }
    // Kings with little room get caught.
    for (Bits set = prey & p.kings; set != 0;) {
        const int s = PopLowest(set);
        score -= (_v.flyingKings ? 2 : 6) * KingMobility(p, s);
        if (!_v.flyingKings && (Bit(s) & _edge) != 0) score += 10;
    }
    // Where kings fly, the main diagonal is the weaker side's refuge: take it first.
    if (_v.flyingKings && !preyHasMen) {
        if ((hunters & _mainDiagonal) != 0 && (prey & _mainDiagonal) == 0) score += 30;
        if ((prey & _mainDiagonal) != 0) score -= 30;
    }
    return score;
}

int Evaluation::operator()(const Position& p) const {
    const Search::Side us = p.toMove;
    const Search::Side them = Opponent(us);
    int score = Side(p, us) - Side(p, them);
    const int ours = Count(p.pieces[us]);
    const int theirs = Count(p.pieces[them]);
    // The same lead weighs more as the board empties (nothing at the start, up to nearly
    // double near the end), so the side ahead trades down.
    const int total = ours + theirs;
    const int lead = Material(p, us) - Material(p, them);
    // With 24 pieces at the start and 8 left, the lead gains 16/32, half its value again.
    score += lead * (_startPieces - total) / (_startPieces + total);

    // Endgames of kings.
    auto lone = [&](Search::Side side) {
        return Count(p.pieces[side]) == 1 && (p.pieces[side] & p.kings) != 0;
    };
    for (Search::Side weak : {us, them}) {
        if (!lone(weak)) continue;
        const Search::Side strong = Opponent(weak);
        const int strongCount = Count(p.pieces[strong]);
        // Men crown in the end, so they count as the kings they become: trading down to two
        // pieces against a flying king throws the win away.
        if (_v.flyingKings) {
            const bool onDiagonal = (p.pieces[weak] & _mainDiagonal) != 0;
            // Dividing keeps the sign while pulling the score towards a draw. A lone king off the
            // diagonal against three pieces is not damped.
            if (strongCount <= 2 || (onDiagonal && strongCount <= 3)) return score / 16;
        }
    }
    if (lead > 0) score += Hunt(p, us);
    // Hunt scores from the stronger side's view, hence the minus; with level material neither side
    // hunts.
    if (lead < 0) score -= Hunt(p, them);
    return score;
}

}  // namespace Search
