#pragma once
// The static evaluation of a quiet position, in hundredths of a man, for the side to move.
#include <array>

#include "search/position.h"

namespace Search {

// What a position is worth: material (a king worth more where kings fly), advancement and
// tempo, the back rank, the centre, runaway pawns, and a little endgame knowledge (a lone
// king against few kings is a draw where kings fly, more so on the main diagonal; elsewhere
// the lone king is driven to the edge), and the side ahead is drawn to trade down, to close
// in on the weaker side's pieces and to take their kings' room and the main diagonal.
class Evaluation {
public:
    explicit Evaluation(const Variant& variant);
    int operator()(const Position& position) const;

    int ManValue() const { return 100; }
    int KingValue() const { return _kingValue; }

private:
    int Side(const Position& p, Search::Side side) const;
    int Material(const Position& p, Search::Side side) const;
    // What the side ahead gains from closing in on the other side's pieces and hemming in
    // its kings, once it has kings of its own and the board has emptied.
    int Hunt(const Position& p, Search::Side strong) const;
    int KingMobility(const Position& p, int square) const;

    const Variant& _v;
    int _kingValue;
    int _startPieces;
    std::array<std::array<int, kMaxSquares>, 2> _advance{};  // rows gained, per side
    // A man's advancement score, bit k of it on the squares of _advanceBits[side][k]: the sum
    // over the men is then a few population counts instead of a loop.
    static constexpr int kAdvanceBits = 6;
    std::array<std::array<Bits, kAdvanceBits>, 2> _advanceBits{};
    std::array<Bits, 2> _nearCrowning{};  // where a runaway can stand, per side
    std::array<Bits, 2> _backRank{};
    Bits _centre = 0;
    Bits _edge = 0;
    Bits _mainDiagonal = 0;
    std::array<std::array<Bits, kMaxSquares>, 2> _cone{};  // squares ahead up to the far row
};

}  // namespace Search
