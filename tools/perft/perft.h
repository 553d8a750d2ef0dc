#pragma once
// Counting move sequences from a variant's start position (perft), for the tool, the tests
// and the benchmark.
#include <cstdint>
#include <string>
#include <vector>

#include "rules/board_data.h"
#include "rules/corner_move_calculator.h"
#include "rules/rule.h"

// Walks the game tree of one rule from a position, Black first. Every alternative of GetMoves
// is one move; a pawn that ends a move on its promotion row is crowned, as in a real game.
// With unique set, alternatives of one piece reaching the same box with the same captured
// pieces count once (the convention of the published international tables).
class Perft {
public:
    Perft(const Rule& rule, bool unique);
    Perft(const Rule& rule, BoardData board, bool unique);

    // Sequence counts for d = 1 .. depth (entry d-1 is perft(d)).
    std::vector<std::uint64_t> Count(int depth, UnitType side = UnitType::Black);

    struct Division {
        std::string Move;  // "2,2-3,3" or "2,2x4,4x6,6"
        std::uint64_t Count;
    };
    // perft(depth) below each first move, in generator order.
    std::vector<Division> Divide(int depth, UnitType side = UnitType::Black);

private:
    struct Undo;
    std::vector<const MoveInfoData*> Alternatives(const MoveInfoLists& moves) const;
    void Walk(UnitType side, int ply, int depth, std::vector<std::uint64_t>& counts);
    Undo Make(const MoveInfoData& move);
    void Unmake(const MoveInfoData& move, const Undo& undo);

    const Rule& _rule;
    BoardData _board;
    CornerMoveCalculator _calculator;
    bool _unique;
};

std::string MoveText(const MoveInfoData& move);
