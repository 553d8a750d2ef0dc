#include "search/variant.h"

#include <stdexcept>
#include <string>

namespace Search {

namespace {
constexpr VecInt kSteps[kRayCount] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
}

Variant::Variant(const ::Rule& rule) : _rule(&rule), _size(rule.BoardSize()) {
    if (_size < 2 || _size * _size / 2 > kMaxSquares || _size - 1 > kMaxRay) {
        throw std::invalid_argument("The fast generator has no layout for a board of size " +
                                    std::to_string(_size));
    }
    // Pieces stand on x + y even when the corners are black, else on x + y odd.
    const int parity = rule.IsBlackCorners() ? 0 : 1;
    _squareAt.assign(static_cast<std::size_t>(_size * _size), -1);
    for (int y = _size - 1; y >= 0; --y) {
        for (int x = 0; x < _size; ++x) {
            if ((x + y) % 2 != parity) continue;
            _coordinates[static_cast<std::size_t>(_squareCount)] = {x, y};
            _squareAt[static_cast<std::size_t>(x * _size + y)] = _squareCount;
            _all |= Bit(_squareCount);
            if (y == _size - 1) _promotion[Black] |= Bit(_squareCount);
            if (y == 0) _promotion[White] |= Bit(_squareCount);
            ++_squareCount;
        }
    }
    for (int s = 0; s < _squareCount; ++s) {
        for (int r = 0; r < kRayCount; ++r) {
            VecInt c = Coordinate(s) + kSteps[r];
            std::uint8_t n = 0;
            while (c.x >= 0 && c.y >= 0 && c.x < _size && c.y < _size) {
                _rays[Index(s, r)][n++] = static_cast<std::uint8_t>(SquareAt(c));
                c = c + kSteps[r];
            }
            _rayLength[Index(s, r)] = n;
            if (n >= 1) _near[Index(s, r)] = Bit(_rays[Index(s, r)][0]);
            if (n >= 2) _behind[Index(s, r)] = Bit(_rays[Index(s, r)][1]);
        }
    }
    backwardPawnCaptures = rule.AllowBackwardCutForPawns();
    pawnStopsOnFarRow = !rule.ContinuePawnJumpAtBoardEnd();
    pawnsTakeKings = rule.AllowPawnCutLead();
    flyingKings = rule.CanLeadMoveMultiBox();
    kingLandsBehind = rule.IsLeadCutEndPositionFixed();
    priority = rule.CutOrders();
    if (priority.empty()) priority = {CutOrder::MultipleCut};
}

int Variant::SquareAt(VecInt c) const {
    if (c.x < 0 || c.y < 0 || c.x >= _size || c.y >= _size) return -1;
    return _squareAt[static_cast<std::size_t>(c.x * _size + c.y)];
}

}  // namespace Search
