// The move generator's borrowed board: a ScopedBoard lends a model for one scope and gives the
// generator back what it had, also when the scope ends with an exception.
#include <gtest/gtest.h>

#include <stdexcept>

#include "board_fixture.h"
#include "rules/corner_move_calculator.h"

namespace {

TEST(ScopedBoard, TheGeneratorLetsGoOfALentBoardWhenTheScopeEndsEvenByAnException) {
    const Rule rule(Fields8());
    CornerMoveCalculator calculator(rule);
    BoardData outer = MakeBoard(8, {B(1, 0)});
    calculator.SetBoard(outer);
    {
        BoardData lent = MakeBoard(8, {B(1, 0)});
        ScopedBoard scope(calculator, lent);
        EXPECT_EQ(calculator.Board(), &lent);
        {
            ScopedBoard nested(calculator, outer);
            EXPECT_EQ(calculator.Board(), &outer);
        }
        EXPECT_EQ(calculator.Board(), &lent);
    }
    EXPECT_EQ(calculator.Board(), &outer);

    calculator.SetBoard(nullptr);
    try {
        BoardData lent = MakeBoard(8, {B(1, 0)});
        ScopedBoard scope(calculator, lent);
        throw std::runtime_error("the board view went away");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(calculator.Board(), nullptr);
    EXPECT_THROW(calculator.BoxSize(), std::logic_error);
}

}  // namespace
