#pragma once
// Random moves for self-play: the weakest sensible opponent for the computer player, and the
// random first moves that make games between two deterministic levels differ.
#include <functional>
#include <optional>

#include "match/base_player.h"

namespace SelfPlay {

// One of the player's legal moves on the board view, drawn uniformly from the shared
// generator; none when it has no move or the board is being torn down.
std::optional<Game::MoveInfo> RandomMove(const Game::BasePlayer& player);

// On each turn it plays a random move, through the game handler and the move animation like
// every player. It never moves from outside.
class RandomPlayer : public Game::BasePlayer {
public:
    bool RequestToMove(Game::MoveRequestPtr) override { return false; }

protected:
    void TurnStarted() override {
        if (auto pick = RandomMove(*this)) ApplyMove(*pick);
    }
};

// A computer player that moves at random while `opening` says so (the game's first few
// moves), then as itself. Two levels without noise would otherwise replay one game per
// colour however many games are played.
template <class Computer>
class OpeningPlayer : public Computer {
public:
    void SetOpening(std::function<bool()> opening) { _opening = std::move(opening); }

protected:
    void TurnStarted() override {
        if (_opening && _opening())
            if (auto pick = RandomMove(*this)) {
                this->ApplyMove(*pick);
                return;
            }
        Computer::TurnStarted();
    }

private:
    std::function<bool()> _opening;
};

}  // namespace SelfPlay
