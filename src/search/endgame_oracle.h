#pragma once
// What the search asks of endgame databases: the exact value of a small ending.
#include "search/position.h"

namespace Search {

class EndgameOracle {
public:
    virtual ~EndgameOracle() = default;
    // No position with more pieces is known.
    virtual int MaxPieces() const = 0;
    // The score for the side to move when the position is known: 0 for a draw, and wins
    // and losses well outside any evaluation yet below the search's own won scores.
    // pliesLeft: the plies before a draw count ends the game, where the game has one.
    virtual bool Probe(const Position& position, int& score, int pliesLeft) const = 0;
};

}  // namespace Search
