/*
 * Numbers the positions of a material without a hash or a search, and lists the materials in the
 * order they can be solved. Index treats the four groups of pieces as digits of one number, each
 * digit being the rank of a set of squares that Group works out; Decode takes the digits apart
 * again and Ungroup turns them back into squares. Both must use the same order of groups and the
 * same excluded squares, or tables would be read at the wrong places. The constructor prepares the
 * half-turn, the squares open to men and the binomials they share.
 */
#include "search/endgame/material.h"

#include <algorithm>

namespace Endgame {

using Search::Bits;
using Search::Black;
using Search::White;

// Kings come before men on each side, so a man and a king against a man is "KM-M". Table files are
// named by this.
std::string Material::Name() const {
    auto side = [](int men, int kings) { return std::string(kings, 'K').append(men, 'M'); };
    return side(ownMen, ownKings).append("-").append(side(otherMen, otherKings));
}

// Below 2 pieces the list is empty. For 2 it is K-K, K-M, M-K, M-M.
std::vector<Material> MaterialsUpTo(int maxPieces) {
    std::vector<Material> all;
    for (int pieces = 2; pieces <= maxPieces; ++pieces) {
        for (int own = 1; own < pieces; ++own) {
            const int other = pieces - own;
            for (int ownMen = 0; ownMen <= own; ++ownMen) {
                for (int otherMen = 0; otherMen <= other; ++otherMen) {
                    all.push_back({ownMen, own - ownMen, otherMen, other - otherMen});
                }
            }
        }
    }
    // A capture lowers the number of pieces, and a crowning keeps it but lowers the number of men,
    // so sorting by the two puts every result first. M-M, for one, comes after the K-M and M-K it
    // can crown into.
    std::stable_sort(all.begin(), all.end(), [](const Material& a, const Material& b) {
        return a.Pieces() != b.Pieces() ? a.Pieces() < b.Pieces() : a.Men() < b.Men();
    });
    return all;
}

Indexer::Indexer(const Search::Variant& v) : _v(v) {
    const int n = v.BoardSize();
    for (Bits set = v.AllSquares(); set != 0;) {
        const int s = Search::PopLowest(set);
        const VecInt c = v.Coordinate(s);
        // On a board of size 10 the square at x 2, y 3 goes to x 7, y 6; turning twice leads back
        // to the start.
        _flip[static_cast<std::size_t>(s)] =
            static_cast<std::uint8_t>(v.SquareAt({n - 1 - c.x, n - 1 - c.y}));
    }
    // A man never stands on the row where it would be crowned.
    _ownMenSquares = v.AllSquares() & ~v.PromotionRow(Black);
    _otherMenSquares = v.AllSquares() & ~v.PromotionRow(White);
    const int squares = v.SquareCount();
    // Pascal's triangle with columns 0 to 7, so a group may hold at most seven pieces; Choose does
    // not check that limit.
    _choose.assign(static_cast<std::size_t>(squares + 1), std::vector<std::uint64_t>(8, 0));
    for (int i = 0; i <= squares; ++i) {
        auto& row = _choose[static_cast<std::size_t>(i)];
        row[0] = 1;
        for (int k = 1; k < 8 && i > 0; ++k) {
            const auto& up = _choose[static_cast<std::size_t>(i - 1)];
            row[static_cast<std::size_t>(k)] = up[static_cast<std::size_t>(k - 1)] + up[static_cast<std::size_t>(k)];
        }
    }
}

// Zero when there are too few squares. Ungroup needs this to stop: at rank k - 1 the result is 0,
// which is never above the index.
std::uint64_t Indexer::Choose(int n, int k) const {
    if (n < 0 || k < 0 || n < k) return 0;
    return _choose[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)];
}

Search::Position Indexer::Flip(const Search::Position& p) const {
    auto turn = [&](Bits set) {
        Bits out = 0;
        while (set != 0) out |= Search::Bit(_flip[static_cast<std::size_t>(Search::PopLowest(set))]);
        return out;
    };
    Search::Position q;
    q.pieces[Black] = turn(p.pieces[White]);
    q.pieces[White] = turn(p.pieces[Black]);
    // Kings of both colours share one set, so turning it once is enough; the swapped piece sets
    // say whose they are.
    q.kings = turn(p.kings);
    q.toMove = Search::Opponent(p.toMove);
    return q;
}

// Own follows the side to move here, whereas Index takes Black as own whoever is to move.
Material Indexer::MaterialOf(const Search::Position& p) const {
    const Search::Side mover = p.toMove, other = Search::Opponent(p.toMove);
    auto men = [&](Search::Side s) { return Search::Count(p.pieces[s] & ~p.kings); };
    auto kings = [&](Search::Side s) { return Search::Count(p.pieces[s] & p.kings); };
    return {men(mover), kings(mover), men(other), kings(other)};
}

// The combinatorial number of a set among the squares allowed and not taken.
std::uint64_t Indexer::Group(Bits set, Bits allowed, Bits taken) const {
    const Bits open = allowed & ~taken;
    std::uint64_t index = 0;
    int k = 0;
    while (set != 0) {
        const int s = Search::PopLowest(set);
        // The rank counts only open squares below this one, so taken squares leave no gaps in the
        // numbering.
        const int rank = Search::Count(open & (Search::Bit(s) - 1));
        // Lowest square first, with k rising: ranks 1 and 4 give Choose(1, 1) + Choose(4, 2) = 1 +
        // 6 = 7.
        index += Choose(rank, ++k);
    }
    return index;
}

Bits Indexer::Ungroup(std::uint64_t index, int count, Bits allowed, Bits taken) const {
    const Bits open = allowed & ~taken;
    Bits set = 0;
    int rank = Search::Count(open);
    // Undoes Group from the highest square down, taking the largest rank whose binomial still
    // fits. For index 7 and two pieces, Choose(5, 2) = 10 is too much and Choose(4, 2) = 6 fits,
    // so rank 4; the 1 left over gives rank 1.
    for (int k = count; k >= 1; --k) {
        do --rank;
        while (Choose(rank, k) > index);
        index -= Choose(rank, k);
        Bits rest = open;
        // Drops the lowest open squares, one for each rank, so that the lowest one left is the
        // square wanted.
        for (int i = 0; i < rank; ++i) rest &= rest - 1;
        set |= Search::Bit(Search::Lowest(rest));
    }
    return set;
}

// Men of the two sides are counted independently, which leaves some numbers without a position;
// kings are counted only on squares still free. On 50 squares K-K takes 50 * 49 = 2450 numbers.
std::uint64_t Indexer::Size(const Material& m) const {
    const int kingSquares = _v.SquareCount() - m.Men();
    return Choose(Search::Count(_ownMenSquares), m.ownMen) * Choose(Search::Count(_otherMenSquares), m.otherMen) *
           Choose(kingSquares, m.ownKings) * Choose(kingSquares - m.ownKings, m.otherKings);
}

// The position must be of material m, as the size of each digit comes from m and not from the
// board. With K-K on 50 squares, own king at rank 3 and the other at rank 10 of the remaining 49
// give 3 * 49 + 10 = 157.
std::uint64_t Indexer::Index(const Material& m, const Search::Position& p) const {
    const Bits ownMen = p.pieces[Black] & ~p.kings, otherMen = p.pieces[White] & ~p.kings;
    const Bits ownKings = p.pieces[Black] & p.kings, otherKings = p.pieces[White] & p.kings;
    const Bits men = ownMen | otherMen;
    const int kingSquares = _v.SquareCount() - m.Men();
    std::uint64_t index = Group(ownMen, _ownMenSquares, 0);
    index = index * Choose(Search::Count(_otherMenSquares), m.otherMen) + Group(otherMen, _otherMenSquares, 0);
    index = index * Choose(kingSquares, m.ownKings) + Group(ownKings, _v.AllSquares(), men);
    index = index * Choose(kingSquares - m.ownKings, m.otherKings) +
            Group(otherKings, _v.AllSquares(), men | ownKings);
    return index;
}

bool Indexer::Decode(const Material& m, std::uint64_t index, Search::Position& out) const {
    const int kingSquares = _v.SquareCount() - m.Men();
    const std::uint64_t otherKingsSize = Choose(kingSquares - m.ownKings, m.otherKings);
    const std::uint64_t ownKingsSize = Choose(kingSquares, m.ownKings);
    const std::uint64_t otherMenSize = Choose(Search::Count(_otherMenSquares), m.otherMen);
    // The last digit put in comes out first: 157 % 49 = 10 and 157 / 49 = 3. An index below
    // Size(m) means no digit's size is zero, so the divisions are defined.
    const std::uint64_t otherKingsIndex = index % otherKingsSize;
    index /= otherKingsSize;
    const std::uint64_t ownKingsIndex = index % ownKingsSize;
    index /= ownKingsSize;
    const std::uint64_t otherMenIndex = index % otherMenSize;
    const std::uint64_t ownMenIndex = index / otherMenSize;
    const Bits ownMen = Ungroup(ownMenIndex, m.ownMen, _ownMenSquares, 0);
    const Bits otherMen = Ungroup(otherMenIndex, m.otherMen, _otherMenSquares, 0);
    // Returns before out is touched, so the caller's position keeps what it held.
    if ((ownMen & otherMen) != 0) return false;
    const Bits ownKings = Ungroup(ownKingsIndex, m.ownKings, _v.AllSquares(), ownMen | otherMen);
    const Bits otherKings =
        Ungroup(otherKingsIndex, m.otherKings, _v.AllSquares(), ownMen | otherMen | ownKings);
    out = Search::Position{};
    out.pieces[Black] = ownMen | ownKings;
    out.pieces[White] = otherMen | otherKings;
    out.kings = ownKings | otherKings;
    out.toMove = Black;
    return true;
}

}  // namespace Endgame
