#pragma once
// The move generator's interface: which moves may a side make in this position?
// Chief header of the rules library: it brings in the board model and the rule.
#include <stdexcept>

#include "rules/board_data.h"
#include "rules/box_data.h"
#include "rules/move_data.h"
#include "rules/rule.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"

// Created once per match with the chosen rule; callers point Board at a fresh model before
// each query (and may change the model between queries). Queries never change the board.
// Results point into the board model and are meaningful only together with it.
class MoveCalculator {
public:
    explicit MoveCalculator(const ::Rule& rule) : _rule(&rule) {}
    virtual ~MoveCalculator() = default;

    IBoardData* Board() const { return _board; }
    void SetBoard(IBoardData* board) { _board = board; }
    void SetBoard(IBoardData& board) { _board = &board; }
    const ::Rule& Rule() const { return *_rule; }
    // Throws std::logic_error before a board is set.
    VecInt BoxSize() const {
        if (_board == nullptr) throw std::logic_error("The move generator has no board to search");
        return _board->BoardSize();
    }

    // The quiet moves of a side: per piece in column-major order, its steps by ray and
    // nearest first.
    virtual MoveInfoLists GetSimpleMoves(UnitType toUnit) = 0;
    // The top-ranked captures of a side; empty when it has none.
    virtual MoveInfoLists GetAllCuts(UnitType toUnit) = 0;

    // The legal moves: the captures if there are any (capturing is compulsory), else the
    // quiet moves. Empty when the side cannot move.
    MoveInfoLists GetMoves(UnitType unit);
    // The quiet-move arrays (whole) of the pieces that can step onto this very box.
    MoveInfoLists GetSimpleMoveForTargetBox(const BoxData& box, UnitType type);

private:
    const ::Rule* _rule;
    IBoardData* _board = nullptr;
};

// Lends a board model to a move generator for one scope: when the scope ends, however it
// ends, the generator points back at what it had before, so it never searches a model that
// died with the scope.
//   BoardData model = ...;
//   ScopedBoard lent(calculator, model);
//   MoveInfoLists moves = calculator.GetMoves(side);
class [[nodiscard]] ScopedBoard {
public:
    ScopedBoard(MoveCalculator& calculator, IBoardData& board)
        : _calculator(calculator), _previous(calculator.Board()) {
        calculator.SetBoard(board);
    }
    ~ScopedBoard() { _calculator.SetBoard(_previous); }
    ScopedBoard(const ScopedBoard&) = delete;
    ScopedBoard& operator=(const ScopedBoard&) = delete;

private:
    MoveCalculator& _calculator;
    IBoardData* _previous;
};
