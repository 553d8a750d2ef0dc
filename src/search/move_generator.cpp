#include "search/move_generator.h"

#include "search/generator_core.h"

namespace Search {

namespace {

// Boards up to 10x10 are walked on one machine word, 12x12 on 128 bits.
template <class Run>
auto OnBoard(const Variant& v, const Position& p, Run&& run) {
    if (v.FitsInWord()) return run(Core::Narrow<Core::Word>(p));
    return run(Core::Narrow<Bits>(p));
}

}  // namespace

void GenerateMoves(const Variant& v, const Position& p, MoveList& out) {
    out.clear();
    OnBoard(v, p, [&](const auto& board) { Core::GenerateAll(v, board, out); });
}

void DropSameEffect(MoveList& moves) {
    Core::DropSameEffect(moves);
}

std::uint64_t CountMoves(const Variant& v, const Position& p, bool unique, MoveList& scratch) {
    return OnBoard(v, p, [&](const auto& board) {
        return Core::CountMoves(v, board, unique, scratch);
    });
}

bool HasCapture(const Variant& v, const Position& p) {
    return OnBoard(v, p, [&](const auto& board) {
        if (Core::MenThatJump(v, board) != 0) return true;
        for (auto set = board.pieces[board.toMove] & board.kings; set != 0;) {
            if (Core::KingCanJump(v, board, Core::PopLow(set))) return true;
        }
        return false;
    });
}

}  // namespace Search
