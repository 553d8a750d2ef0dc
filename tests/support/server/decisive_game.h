#pragma once
// A legal game that ends in a win, for the tests of a match result the server replays: random
// moves from the start position (a fixed seed per try) until a side has no move left, in the
// notation the game sends ("32-28", "26x37x48").
#include <random>
#include <string>
#include <vector>

#include "search/move_generator.h"
#include "search/position.h"
#include "search/variant.h"

namespace TestSupport {

struct DecisiveGame {
    std::vector<std::string> Moves;
    bool WhiteWon = false;
};

// The first game of seeds 1, 2, ... that ends within `maxPlies` with a win for `whiteWins`'
// side; empty moves when none of the first 200 seeds gives one.
inline DecisiveGame FindDecisiveGame(const Rule& rule, bool whiteWins, int maxPlies = 400) {
    const Search::Variant variant(rule);
    Search::MoveList moves;
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        Search::Position position = Search::StartPosition(variant);
        DecisiveGame game;
        for (int ply = 0; ply < maxPlies; ++ply) {
            Search::GenerateMoves(variant, position, moves);
            if (moves.empty()) {
                game.WhiteWon = position.toMove == Search::Black;
                if (game.WhiteWon == whiteWins) return game;
                break;
            }
            const auto& move = moves[random() % moves.size()];
            game.Moves.push_back(Search::MoveText(variant, move));
            position = Search::Play(variant, position, move);
        }
    }
    return {};
}

}  // namespace TestSupport
