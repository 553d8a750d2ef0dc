/*
 * Turns a rule into lookup tables, so that later queries need no board geometry. The constructor
 * first numbers the playable squares and gives them gapped indices, then walks the rays from each
 * square, then checks that one offset per ray fits the whole board, and last copies the rule's
 * flags. The order matters: the ray walk uses SquareAt, which reads the table filled by the
 * numbering pass.
 */
#include "search/variant.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Search {

namespace {
constexpr VecInt kSteps[kRayCount] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
}

// Only the rule's address is kept, so the rule must outlive the Variant.
Variant::Variant(const ::Rule& rule) : _rule(&rule), _size(rule.BoardSize()) {
    // Even sizes from 2 to 12 pass. At 12 there are 72 squares plus 6 gaps, within 80, and the
    // longest ray is 11.
    if (_size < 2 || _size % 2 != 0 || _size * _size / 2 + _size / 2 > kMaxSquares ||
        _size - 1 > kMaxRay) {
        throw std::invalid_argument("The fast generator has no layout for a board of size " +
                                    std::to_string(_size));
    }
    // Pieces stand on x + y even when the corners are black, else on x + y odd.
    const int parity = rule.IsBlackCorners() ? 0 : 1;
    const int perRow = _size / 2;
    // The gap goes after the row pairs that make the four diagonal steps uniform: which
    // pairs depends on whether the top row starts on its first or its second column.
    const bool topStartsLeft = (0 + (_size - 1)) % 2 == parity;
    // On a 10x10 board with black corners the shift is 0: rows begin at 0, 5, 11, 16, so down-left
    // is +5 and down-right +6 from either kind of row. Without black corners it is 1, rows begin
    // at 0, 6, 11, 17, and the steps are the same.
    const int gapShift = topStartsLeft ? 1 : 0;
    _squareAt.assign(static_cast<std::size_t>(_size * _size), -1);
    _number.fill(-1);
    _squareOfNumber.assign(static_cast<std::size_t>(_size * perRow + 1), -1);
    int number = 0;
    for (int y = _size - 1; y >= 0; --y) {
        const int row = _size - 1 - y;
        int column = 0;
        for (int x = 0; x < _size; ++x) {
            if ((x + y) % 2 != parity) continue;
            const int square = row * perRow + column++ + (row + gapShift) / 2;
            ++number;
            _coordinates[static_cast<std::size_t>(square)] = {x, y};
            _number[static_cast<std::size_t>(square)] = number;
            _squareOfNumber[static_cast<std::size_t>(number)] = square;
            _squareAt[static_cast<std::size_t>(x * _size + y)] = square;
            _all |= Bit(square);
            if (y == _size - 1) _promotion[Black] |= Bit(square);
            if (y == 0) _promotion[White] |= Bit(square);
        }
    }
    _squareCount = number;
    _offset.fill(0);
    for (Bits set = _all; set != 0;) {
        const int s = PopLowest(set);
        for (int r = 0; r < kRayCount; ++r) {
            VecInt c = Coordinate(s) + kSteps[r];
            std::uint8_t n = 0;
            while (c.x >= 0 && c.y >= 0 && c.x < _size && c.y < _size) {
                _rays[Index(s, r)][n++] = static_cast<std::uint8_t>(SquareAt(c));
                c = c + kSteps[r];
            }
            _rayLength[Index(s, r)] = n;
            if (n >= 1) {
                _near[Index(s, r)] = Bit(_rays[Index(s, r)][0]);
                // Each square overwrites the offset, so it is final only after this loop; the
                // check needs a second pass.
                _offset[static_cast<std::size_t>(r)] = _rays[Index(s, r)][0] - s;
            }
            if (n >= 2) _behind[Index(s, r)] = Bit(_rays[Index(s, r)][1]);
        }
    }
    // The layout's promise: every step is the ray's offset, and a step off the board lands
    // on no square.
    for (Bits set = _all; set != 0;) {
        const int s = PopLowest(set);
        for (int r = 0; r < kRayCount; ++r) {
            const int to = s + _offset[static_cast<std::size_t>(r)];
            const bool onBoard = _rayLength[Index(s, r)] > 0;
            const bool lands = to >= 0 && to < kMaxSquares && Has(_all, to);
            // With black corners on 10x10, square 4 at the right edge steps down-right to 10,
            // which is a gap, so it passes.
            if (onBoard ? _rays[Index(s, r)][0] != to : lands) {
                throw std::logic_error("The square layout of " + rule.Id() + " is not uniform");
            }
        }
    }
    backwardPawnCaptures = rule.AllowBackwardCutForPawns();
    pawnStopsOnFarRow = !rule.ContinuePawnJumpAtBoardEnd();
    pawnsTakeKings = rule.AllowPawnCutLead();
    flyingKings = rule.CanLeadMoveMultiBox();
    kingLandsBehind = rule.IsLeadCutEndPositionFixed();
    priority = rule.CutOrders();
    if (priority.empty()) priority = {CutOrder::MultipleCut};
    for (std::size_t j = 0; j < priority.size(); ++j) {
        // The weights run 100000, 10000 and so on down to 1 for the sixth criterion; the cast
        // truncates later ones to 0.
        priorityWeight.push_back(
            static_cast<std::int64_t>(std::pow(10.0f, 5.0f - static_cast<float>(j))));
    }
}

int Variant::SquareOfNumber(int number) const {
    if (number < 1 || number > _squareCount) return -1;
    return _squareOfNumber[static_cast<std::size_t>(number)];
}

int Variant::SquareAt(VecInt c) const {
    // Without this test a bad coordinate could alias a real one: on 10x10, (1, -1) would index the
    // entry of (0, 9).
    if (c.x < 0 || c.y < 0 || c.x >= _size || c.y >= _size) return -1;
    return _squareAt[static_cast<std::size_t>(c.x * _size + c.y)];
}

}  // namespace Search
