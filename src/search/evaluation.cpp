#include "search/evaluation.h"

#include <algorithm>
#include <cstdlib>

namespace Search {

Evaluation::Evaluation(const Variant& v) : _v(v), _kingValue(v.flyingKings ? 300 : 160) {
    const int n = v.BoardSize();
    for (Bits squares = v.AllSquares(); squares != 0;) {
        const int s = PopLowest(squares);
        const VecInt c = v.Coordinate(s);
        _advance[Black][static_cast<std::size_t>(s)] = c.y;
        _advance[White][static_cast<std::size_t>(s)] = n - 1 - c.y;
        if (c.y == 0) _backRank[Black] |= Bit(s);
        if (c.y == n - 1) _backRank[White] |= Bit(s);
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
    for (Bits set = men; set != 0;) {
        const int s = PopLowest(set);
        const int rows = _advance[side][static_cast<std::size_t>(s)];
        score += rows * 3 + (rows * rows) / 4;
        // A runaway: nothing of the enemy stands in the cone up to the far row.
        const int left = n - 1 - rows;
        if (left <= 4 && (_cone[side][static_cast<std::size_t>(s)] & enemy) == 0) {
            score += (_kingValue - 100) * (6 - left) / 8;
        }
    }
    if (enemyHasMen) score += 6 * Count(men & _backRank[side]);
    score += 4 * Count(p.pieces[side] & _centre);
    return score;
}

int Evaluation::operator()(const Position& p) const {
    const Search::Side us = p.toMove;
    const Search::Side them = Opponent(us);
    int score = Side(p, us) - Side(p, them);
    const int ours = Count(p.pieces[us]);
    const int theirs = Count(p.pieces[them]);
    // Ahead in material, trade down.
    const int total = ours + theirs;
    if (total > 0) score += score * 6 / (total + 6) / 4;

    // Endgames of kings.
    auto lone = [&](Search::Side side) {
        return Count(p.pieces[side]) == 1 && (p.pieces[side] & p.kings) != 0;
    };
    for (Search::Side weak : {us, them}) {
        if (!lone(weak)) continue;
        const Search::Side strong = Opponent(weak);
        const int strongCount = Count(p.pieces[strong]);
        const bool strongAllKings = (p.pieces[strong] & ~p.kings) == 0;
        if (_v.flyingKings && strongAllKings) {
            const bool onDiagonal = (p.pieces[weak] & _mainDiagonal) != 0;
            if (strongCount <= 2 || (onDiagonal && strongCount <= 3)) return score / 16;
        }
        if (!_v.flyingKings) {
            // Drive the lone king to the edge.
            const int bonus = (p.pieces[weak] & _edge) != 0 ? 20 : 0;
            score += weak == us ? -bonus : bonus;
        }
    }
    return score;
}

}  // namespace Search
