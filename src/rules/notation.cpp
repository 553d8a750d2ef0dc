#include "rules/notation.h"

namespace {

bool Playable(int size, bool isBlackCorners, VecInt c) {
    return c.x >= 0 && c.y >= 0 && c.x < size && c.y < size &&
           ((c.x + c.y) % 2 == 0) == isBlackCorners;
}

// 1-based number counting from the top-left, row by row (the playable squares only).
int NumberFromTopLeft(int size, bool isBlackCorners, VecInt c) {
    int number = 0;
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            if (!Playable(size, isBlackCorners, {x, y})) continue;
            ++number;
            if (x == c.x && y == c.y) return number;
        }
    return 0;
}

}  // namespace

std::string SquareName(const NotationRules& notation, int size, bool isBlackCorners, VecInt c) {
    if (!Playable(size, isBlackCorners, c)) return "?";
    switch (notation.squares) {
        case SquareNumbering::FromTopLeft:
            return std::to_string(NumberFromTopLeft(size, isBlackCorners, c));
        case SquareNumbering::FromBottomRight:
            // The board turned half round: the top-left square becomes the bottom-right one.
            return std::to_string(
                NumberFromTopLeft(size, isBlackCorners, {size - 1 - c.x, size - 1 - c.y}));
        case SquareNumbering::Algebraic: {
            std::string name = std::to_string(c.y + 1);
            name.insert(name.begin(), static_cast<char>('a' + c.x));
            return name;
        }
    }
    return "?";
}

std::string MoveText(const NotationRules& notation, int size, bool isBlackCorners,
                     std::span<const VecInt> path, bool capture) {
    if (path.empty()) return "";
    std::string text = SquareName(notation, size, isBlackCorners, path.front());
    const char sign = capture ? notation.capture : notation.step;
    if (capture && !notation.fullCapturePath) {
        if (path.size() > 1) {
            text.push_back(sign);
            text += SquareName(notation, size, isBlackCorners, path.back());
        }
        return text;
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        text.push_back(sign);
        text += SquareName(notation, size, isBlackCorners, path[i]);
    }
    return text;
}
