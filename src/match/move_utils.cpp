#include "match/move_utils.h"

#include <cstdlib>

namespace Game::MoveUtils {

std::vector<Handle<IBox>> GetMiddleBoxes(const Move& move, const ICheckerBoard& checkerBoard) {
    std::vector<Handle<IBox>> middle;
    if (!move.StartBox || !move.EndBox) return middle;
    const VecInt start = move.StartBox->Coordinate();
    const VecInt end = move.EndBox->Coordinate();
    const int dx = end.x - start.x;
    const int dy = end.y - start.y;
    const int sx = dx > 0 ? 1 : -1;
    const int sy = dy > 0 ? 1 : -1;
    const int count = std::abs(dx) - 1;
    if (count <= 0) return middle;
    const Array2D<Handle<IBox>> boxes = checkerBoard.Boxes();
    middle.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) middle.push_back(boxes(start.x + k * sx, start.y + k * sy));
    return middle;
}

}  // namespace Game::MoveUtils
