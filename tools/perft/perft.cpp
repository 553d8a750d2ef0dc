/*
 * Counts move sequences by a depth-first walk that changes one board in place. Count and Divide
 * ask the calculator for a side's moves, let Alternatives choose which of them count, and then
 * pair Make and Unmake around a Walk for the other side. Each Make must be undone by the Unmake of
 * the same move before the next sibling is played, because all plies share _board.
 */
#include "perft.h"

#include <algorithm>

#include "rules/start_position.h"

// The move itself names its start box, end box and captured units, so crowning is the one thing
// Unmake could not work out.
struct Perft::Undo {
    bool crowned;
};

Perft::Perft(const Rule& rule, bool unique) : Perft(rule, StartBoard(rule), unique) {}

Perft::Perft(const Rule& rule, BoardData board, bool unique)
    : _rule(rule), _board(std::move(board)), _calculator(rule), _unique(unique) {
    // The board is handed over once and not again after a Make, so the walk relies on the
    // calculator working on this same _board.
    _calculator.SetBoard(_board);
}

namespace {

// Compares captures regardless of order: A, B, C and C, B, A are the same. Quiet steps hold a null
// unit and so match each other.
bool SameCaptures(const MoveInfoData& a, const MoveInfoData& b) {
    if (a.Moves.size() != b.Moves.size()) return false;
    // A sequence never captures a piece twice, so equal sizes and inclusion mean equal sets.
    return std::all_of(a.Moves.begin(), a.Moves.end(), [&](const MoveData& step) {
        return std::any_of(b.Moves.begin(), b.Moves.end(), [&](const MoveData& other) {
            return other.DestroyableUnit == step.DestroyableUnit;
        });
    });
}

}  // namespace

std::vector<const MoveInfoData*> Perft::Alternatives(const MoveInfoLists& moves) const {
    std::vector<const MoveInfoData*> result;
    for (const std::vector<MoveInfoData>& piece : moves) {
        // Duplicates are sought from this index on, within one piece's moves. Two different pieces
        // reaching the same box with the same captures still count as two.
        const std::size_t first = result.size();
        for (const MoveInfoData& move : piece) {
            const bool duplicate =
                _unique &&
                std::any_of(result.begin() + static_cast<std::ptrdiff_t>(first), result.end(),
                            [&](const MoveInfoData* kept) {
                                return kept->Moves.back().EndBox == move.Moves.back().EndBox &&
                                       SameCaptures(*kept, move);
                            });
            // The result points into the caller's lists, which must outlive it.
            if (!duplicate) result.push_back(&move);
        }
    }
    return result;
}

// Plays a whole alternative: the mover jumps to its last box, the captured pieces leave,
// and a pawn ending on its promotion row is crowned.
Perft::Undo Perft::Make(const MoveInfoData& move) {
    UnitData* unit = move.Unit;
    const Undo undo{unit->Crowned};
    // The start box is emptied before the end box is filled. A capture that circles back to its
    // start would otherwise erase the mover.
    move.Moves.front().StartBox->Unit = nullptr;
    for (const MoveData& step : move.Moves) {
        if (step.DestroyableUnit != nullptr) {
            const VecInt c = step.DestroyableUnit->Coordinate;
            _board.Item(c.x, c.y).Unit = nullptr;
        }
    }
    BoxData* end = move.Moves.back().EndBox;
    end->Unit = unit;
    unit->Coordinate = end->Coordinate;
    // Only the last box is tested, so passing over the promotion row does not crown. The flag is
    // only ever set here, so a crowned piece stays crowned.
    if (end->Coordinate.y == PromotionRow(unit->UnitType, _rule.BoardSize())) unit->Crowned = true;
    return undo;
}

void Perft::Unmake(const MoveInfoData& move, const Undo& undo) {
    UnitData* unit = move.Unit;
    // Emptied before the start box is refilled, for the same reason as in Make when both are one
    // box.
    move.Moves.back().EndBox->Unit = nullptr;
    for (const MoveData& step : move.Moves) {
        if (step.DestroyableUnit != nullptr) {
            // Make leaves a captured unit's Coordinate alone, so it still names the box to put the
            // unit back on.
            const VecInt c = step.DestroyableUnit->Coordinate;
            _board.Item(c.x, c.y).Unit = step.DestroyableUnit;
        }
    }
    BoxData* start = move.Moves.front().StartBox;
    start->Unit = unit;
    unit->Coordinate = start->Coordinate;
    unit->Crowned = undo.crowned;
}

void Perft::Walk(UnitType side, int ply, int depth, std::vector<std::uint64_t>& counts) {
    const MoveInfoLists moves = _calculator.GetMoves(side);
    const std::vector<const MoveInfoData*> alternatives = Alternatives(moves);
    counts[static_cast<std::size_t>(ply)] += alternatives.size();
    // The last ply is counted from the list size without playing its moves: at depth 3, plies 0
    // and 1 are played and ply 2 is only counted. A side without moves adds 0 and ends that line.
    if (ply + 1 == depth) return;
    for (const MoveInfoData* move : alternatives) {
        const Undo undo = Make(*move);
        Walk(UnitTypeExtensions::Other(side), ply + 1, depth, counts);
        Unmake(*move, undo);
    }
}

std::vector<std::uint64_t> Perft::Count(int depth, UnitType side) {
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(std::max(depth, 0)), 0);
    if (depth > 0) Walk(side, 0, depth, counts);
    return counts;
}

std::vector<Perft::Division> Perft::Divide(int depth, UnitType side) {
    std::vector<Division> result;
    if (depth <= 0) return result;
    const MoveInfoLists moves = _calculator.GetMoves(side);
    for (const MoveInfoData* move : Alternatives(moves)) {
        // At depth 1 the move is itself the whole sequence. Otherwise the last entry of a walk of
        // depth - 1 is taken, so the divisions add up to the last entry of Count.
        std::uint64_t count = 1;
        if (depth > 1) {
            std::vector<std::uint64_t> counts(static_cast<std::size_t>(depth - 1), 0);
            const Undo undo = Make(*move);
            Walk(UnitTypeExtensions::Other(side), 0, depth - 1, counts);
            Unmake(*move, undo);
            count = counts.back();
        }
        result.push_back({MoveText(*move), count});
    }
    return result;
}

std::string MoveText(const MoveInfoData& move) {
    auto square = [](const BoxData* box) {
        return std::to_string(box->Coordinate.x) + "," + std::to_string(box->Coordinate.y);
    };
    std::string text = square(move.Moves.front().StartBox);
    for (const MoveData& step : move.Moves) {
        text += step.IsCut() ? 'x' : '-';
        text += square(step.EndBox);
    }
    return text;
}
