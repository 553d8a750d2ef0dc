#include "search/move_generator.h"

#include "generator_core.h"

namespace Search {

void GenerateMoves(const Variant& v, const Position& p, MoveList& out) {
    out.clear();
    Core::WithGeometry(v, [&](const auto& g) {
        using Set = typename std::decay_t<decltype(g)>::Set;
        Core::GenerateAll(g, Core::Narrow<Set>(p), out);
    });
}

void DropSameEffect(MoveList& moves) {
    Core::DropSameEffect(moves);
}

std::uint64_t CountMoves(const Variant& v, const Position& p, bool unique, MoveList& scratch) {
    return Core::WithGeometry(v, [&](const auto& g) {
        using Set = typename std::decay_t<decltype(g)>::Set;
        return Core::CountMoves(g, Core::Narrow<Set>(p), unique, scratch);
    });
}

bool HasCapture(const Variant& v, const Position& p) {
    return Core::WithGeometry(v, [&](const auto& g) {
        using Set = typename std::decay_t<decltype(g)>::Set;
        const Core::Board<Set> board = Core::Narrow<Set>(p);
        if (Core::MenThatJump(g, board) != 0) return true;
        for (Set set = board.own & board.kings; set != 0;) {
            if (Core::KingCanJump(g, board, Core::PopLow(set))) return true;
        }
        return false;
    });
}

}  // namespace Search
