#include "match/match_states.h"

namespace Game {

const char* GameOverReasonText(GameOverReason reason) {
    switch (reason) {
        case GameOverReason::End:
            return "No moves left";
        case GameOverReason::PlayerLeft:
            return "Opponent left";
        case GameOverReason::TimeUp:
            return "Time up";
        case GameOverReason::Resigned:
            return "Resigned";
        case GameOverReason::DrawRepetition:
            return "Draw by repetition";
        case GameOverReason::DrawMoveRule:
            return "Draw by the move rule";
        case GameOverReason::DrawAgreed:
            return "Draw agreed";
    }
    return "";
}

}  // namespace Game
