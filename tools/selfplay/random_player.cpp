/*
 * Draws a random legal move by copying the board view into a rules model, having the shared
 * calculator generate on it and flattening the per-piece lists into one.
 */
#include "random_player.h"

#include <memory>
#include <vector>

#include "match/board_conversions.h"
#include "platform/services/errors.h"
#include "platform/services/random.h"

namespace SelfPlay {

std::optional<Game::MoveInfo> RandomMove(const Game::BasePlayer& player) {
    const Game::Handle<Game::ICheckerBoard> board = player.CheckBoard();
    ::MoveCalculator* calculator = player.MoveCalculator();
    if (!board || !calculator) return std::nullopt;
    std::vector<Game::MoveInfo> alternatives;
    try {
        BoardData model = ExtensionFunctions::ToBoardData(*board);
        // Declared after model, so it is destroyed first and never outlives the board it lends.
        ScopedBoard lent(*calculator, model);
        for (auto& perPiece :
             ExtensionFunctions::FromMoveInfoData(*board, calculator->GetMoves(player.Type())))
            for (auto& info : perPiece) alternatives.push_back(std::move(info));
    } catch (const InvalidOperationError&) {
        return std::nullopt;
    }
    if (alternatives.empty()) return std::nullopt;
    // The upper bound must be exclusive: 7 moves need indices 0 to 6.
    return alternatives[Platform::RandomRange(0, static_cast<int>(alternatives.size()))];
}

}  // namespace SelfPlay
