#include "random_player.h"

#include <memory>
#include <vector>

#include "match/board_conversions.h"
#include "platform/services/errors.h"
#include "platform/services/random.h"

namespace SelfPlay {

void RandomPlayer::TurnStarted() {
    const Game::Handle<Game::ICheckerBoard> board = CheckBoard();
    ::MoveCalculator* calculator = MoveCalculator();
    if (!board || !calculator) return;
    std::vector<Game::MoveInfo> alternatives;
    try {
        BoardData model = ExtensionFunctions::ToBoardData(*board);
        ScopedBoard lent(*calculator, model);
        for (auto& perPiece :
             ExtensionFunctions::FromMoveInfoData(*board, calculator->GetMoves(Type())))
            for (auto& info : perPiece) alternatives.push_back(std::move(info));
    } catch (const InvalidOperationError&) {
        return;  // the board is being torn down
    }
    if (alternatives.empty()) return;

    const Game::MoveInfo& pick =
        alternatives[Platform::RandomRange(0, static_cast<int>(alternatives.size()))];
    ApplyMove(pick);
}

}  // namespace SelfPlay
