#include "rules/move_calculator.h"

#include <algorithm>

MoveInfoLists MoveCalculator::GetMoves(UnitType unit) {
    MoveInfoLists captures = GetAllCuts(unit);
    if (!captures.empty()) return captures;
    return GetSimpleMoves(unit);
}

MoveInfoLists MoveCalculator::GetSimpleMoveForTargetBox(const BoxData& box, UnitType type) {
    MoveInfoLists result;
    for (std::vector<MoveInfoData>& alternatives : GetSimpleMoves(type)) {
        const bool reaches =
            std::any_of(alternatives.begin(), alternatives.end(), [&](const MoveInfoData& info) {
                return !info.Moves.empty() && info.Moves.front().EndBox == &box;
            });
        if (reaches) result.push_back(std::move(alternatives));
    }
    return result;
}
