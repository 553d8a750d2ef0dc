// The hand-set evaluation against a man-by-man reading of what it scores, on random boards of
// every board size and both board colours: its sums are taken over whole sets of squares at
// once, so a square counted in the wrong set shows here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "rules/asset/rules_asset.h"
#include "search/evaluation.h"

namespace {

const Search::Variant& VariantOf(const std::string& id) {
    static std::map<std::string, std::unique_ptr<Search::Variant>> variants;
    auto& v = variants[id];
    if (!v) v = std::make_unique<Search::Variant>(*Rules::Default().Find(id));
    return *v;
}

// One side's men and kings, square by square: material, each man's rows gained, a runaway
// (no enemy piece ahead of it within its cone, four rows or fewer to go), the back rank while
// the enemy has men, and the centre.
int PlainSide(const Search::Variant& v, const Search::Position& p, Search::Side side,
              int kingValue) {
    const int n = v.BoardSize();
    const Search::Bits enemy = p.pieces[Search::Opponent(side)];
    const bool enemyHasMen = (enemy & ~p.kings) != 0;
    int score = 0;
    for (Search::Bits set = p.pieces[side]; set != 0;) {
        const int s = Search::PopLowest(set);
        const VecInt c = v.Coordinate(s);
        const int lo = n / 2 - 2, hi = (n - 1) / 2 + 2;
        if (c.x >= lo && c.x <= hi && c.y >= lo && c.y <= hi) score += 4;
        if (Search::Has(p.kings, s)) {
            score += kingValue;
            continue;
        }
        const int rows = side == Search::Black ? c.y : n - 1 - c.y;
        score += 100 + rows * 3 + rows * rows / 4;
        if (rows == 0 && enemyHasMen) score += 6;
        bool blocked = false;
        for (Search::Bits others = enemy; others != 0;) {
            const VecInt d = v.Coordinate(Search::PopLowest(others));
            const int ahead = side == Search::Black ? d.y - c.y : c.y - d.y;
            if (ahead > 0 && std::abs(d.x - c.x) <= ahead) blocked = true;
        }
        const int left = n - 1 - rows;
        if (left <= 4 && !blocked) score += (kingValue - 100) * (6 - left) / 8;
    }
    return score;
}

int PlainMaterial(const Search::Position& p, Search::Side side, int kingValue) {
    const int kings = Search::Count(p.pieces[side] & p.kings);
    return 100 * (Search::Count(p.pieces[side]) - kings) + kingValue * kings;
}

}  // namespace

TEST(Evaluation, ScoresAsTheManByManReadingOnRandomBoards) {
    std::mt19937 random(5);
    for (const char* id : {"english", "italian", "international", "canadian"}) {
        const Search::Variant& v = VariantOf(id);
        const Search::Evaluation eval(v);
        const int start = Search::Count(Search::StartPosition(v).Occupied());
        for (int trial = 0; trial < 300; ++trial) {
            // Men on both sides and more than eight pieces, so no ending's rule applies: the
            // score is the two sides' terms and the lead weighed by the pieces left.
            Search::Position p;
            for (Search::Bits set = v.AllSquares(); set != 0;) {
                const int s = Search::PopLowest(set);
                const unsigned roll = random() % 10;
                if (roll >= 6) continue;
                p.pieces[roll % 2] |= Search::Bit(s);
                if (roll >= 4) p.kings |= Search::Bit(s);
            }
            p.toMove = trial % 2 == 0 ? Search::Black : Search::White;
            const auto men = [&](Search::Side side) { return p.pieces[side] & ~p.kings; };
            if (men(Search::Black) == 0 || men(Search::White) == 0 ||
                Search::Count(p.Occupied()) <= 8) {
                continue;
            }
            const Search::Side us = p.toMove, them = Search::Opponent(us);
            const int k = eval.KingValue();
            const int total = Search::Count(p.Occupied());
            const int lead = PlainMaterial(p, us, k) - PlainMaterial(p, them, k);
            const int expected = PlainSide(v, p, us, k) - PlainSide(v, p, them, k) +
                                 lead * (start - total) / (start + total);
            ASSERT_EQ(eval(p), expected) << id << " " << Search::ToFen(v, p);
        }
    }
}
