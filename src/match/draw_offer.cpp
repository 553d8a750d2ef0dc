#include "match/draw_offer.h"

#include "search/board_conversion.h"
#include "search/evaluation.h"
#include "search/variant.h"

namespace Game {

int DrawAcceptanceMargin(ComputerLevel level) {
    switch (level) {
        case ComputerLevel::Easy:
            return 60;
        case ComputerLevel::Medium:
            return 30;
        case ComputerLevel::Hard:
            return 10;
        case ComputerLevel::Expert:
            return 0;
    }
    return 0;
}

bool ComputerAcceptsDraw(const ::Rule& rule, const BoardData& board, ::UnitType toMove,
                         ::UnitType computer, ComputerLevel level) {
    const Search::Variant variant(rule);
    const Search::Position position = Search::FromBoard(variant, board, toMove);
    const int forMover = Search::Evaluation(variant)(position);
    const int forComputer = toMove == computer ? forMover : -forMover;
    return forComputer <= DrawAcceptanceMargin(level);
}

}  // namespace Game
