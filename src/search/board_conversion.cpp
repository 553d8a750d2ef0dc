#include "search/board_conversion.h"

#include <stdexcept>
#include <string>

namespace Search {

namespace {

int SquareOf(const Variant& v, VecInt c) {
    const int square = v.SquareAt(c);
    if (square < 0) {
        throw std::invalid_argument("box " + std::to_string(c.x) + "," + std::to_string(c.y) +
                                    " is not a playable square of " + v.Rule().Id());
    }
    return square;
}

}  // namespace

Position FromBoard(const Variant& v, const IBoardData& board, UnitType toMove) {
    const VecInt size = const_cast<IBoardData&>(board).BoardSize();
    if (size.x != v.BoardSize() || size.y != v.BoardSize()) {
        throw std::invalid_argument("the board is not the size of " + v.Rule().Id());
    }
    Position position;
    position.toMove = ToSide(toMove);
    for (const BoxData& box : const_cast<IBoardData&>(board).BoxEnumerable()) {
        if (box.Unit == nullptr) continue;
        const int square = SquareOf(v, box.Coordinate);
        position.pieces[ToSide(box.Unit->UnitType)] |= Bit(square);
        if (box.Unit->Crowned) position.kings |= Bit(square);
    }
    position.hash = ComputeHash(position);
    return position;
}

BoardData ToBoard(const Variant& v, const Position& position) {
    BoardData board({v.BoardSize(), v.BoardSize()});
    for (Side side : {Black, White}) {
        for (Bits set = position.pieces[side]; set != 0;) {
            const int square = PopLowest(set);
            board.PlaceUnit(v.Coordinate(square), ToUnitType(side), Has(position.kings, square));
        }
    }
    return board;
}

MoveInfoData ToMoveInfo(const Variant& v, const Move& move, IBoardData& board) {
    auto box = [&](int square) -> BoxData& {
        const VecInt c = v.Coordinate(square);
        return board.Item(c.x, c.y);
    };
    MoveInfoData info;
    BoxData* start = &box(move.from);
    info.Unit = start->Unit;
    if (!move.IsCapture()) {
        info.Moves.push_back({start, &box(move.to), nullptr});
        return info;
    }
    for (int i = 0; i < move.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        BoxData* end = &box(move.path[at]);
        info.Moves.push_back({start, end, box(move.taken[at]).Unit});
        start = end;
    }
    return info;
}

Move FromMoveInfo(const Variant& v, const MoveInfoData& info) {
    Move move;
    if (info.Moves.empty()) throw std::invalid_argument("an alternative without steps");
    move.from = static_cast<std::uint8_t>(SquareOf(v, info.Moves.front().StartBox->Coordinate));
    move.to = static_cast<std::uint8_t>(SquareOf(v, info.Moves.back().EndBox->Coordinate));
    if (!info.Moves.front().IsCut()) {
        move.path[0] = move.to;
        return move;
    }
    for (const MoveData& step : info.Moves) {
        if (move.count == kMaxSteps) throw std::invalid_argument("a capture too long to hold");
        const int piece = SquareOf(v, step.DestroyableUnit->Coordinate);
        const auto at = static_cast<std::size_t>(move.count);
        move.path[at] = static_cast<std::uint8_t>(SquareOf(v, step.EndBox->Coordinate));
        move.taken[at] = static_cast<std::uint8_t>(piece);
        if (step.DestroyableUnit->Crowned) {
            if (move.firstKing < 0) move.firstKing = static_cast<std::int8_t>(move.count);
            ++move.kingsTaken;
        }
        move.captured |= Bit(piece);
        ++move.count;
    }
    return move;
}

}  // namespace Search
