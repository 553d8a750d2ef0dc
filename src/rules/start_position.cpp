#include "rules/start_position.h"

std::vector<StartPiece> StartPosition(int boardSize, int pawnInitialRowCount, bool isBlackCorners) {
    const int d = boardSize / 2;
    const int count = pawnInitialRowCount * d;
    // The parity offset of a row: the squares in play alternate columns from row to row.
    auto parity = [&](int y) { return isBlackCorners ? y % 2 : 1 - y % 2; };
    auto make = [](int x, int y, UnitType type) {
        return StartPiece{{x, y}, type, std::to_string(x) + "," + std::to_string(y)};
    };

    std::vector<StartPiece> pieces;
    pieces.reserve(static_cast<std::size_t>(count > 0 ? 2 * count : 0));
    for (int i = 0; i < count; ++i) {
        const int y = i / d;
        pieces.push_back(make(2 * (i % d) + parity(y), y, UnitType::Black));
    }
    for (int j = 0; j < count; ++j) {
        const int y = boardSize - 1 - j / d;
        pieces.push_back(make(2 * (j % d) + parity(y), y, UnitType::White));
    }
    return pieces;
}

std::vector<StartPiece> StartPosition(const Rule& rule) {
    return StartPosition(rule.BoardSize(), rule.PawnInitialRowCount(), rule.IsBlackCorners());
}

BoardData StartBoard(const Rule& rule) {
    BoardData board({rule.BoardSize(), rule.BoardSize()});
    for (const StartPiece& piece : StartPosition(rule))
        board.PlaceUnit(piece.Coordinate, piece.UnitType);
    return board;
}
