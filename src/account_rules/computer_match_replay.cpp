// The replay of a match against the computer, on the fast generator (the same legal moves
// as the board model's GetMoves).
#include "account_rules/wallet_service.h"
#include "search/move_generator.h"
#include "search/position.h"
#include "search/variant.h"

namespace AccountRules {

std::optional<std::string> CheckComputerMatch(const ::Rule& rule,
                                              const ComputerMatchResult& result) {
    const Search::Variant variant(rule);
    Search::Position position = Search::StartPosition(variant);
    Search::MoveList moves;
    for (std::size_t i = 0; i < result.Moves.size(); ++i) {
        const std::string& text = result.Moves[i];
        Search::GenerateMoves(variant, position, moves);
        // Landing squares name a capture's path, and on a diagonal each jump takes the one
        // piece it passes: the first alternative with this text is the move.
        const Search::Move* played = nullptr;
        for (const Search::Move& move : moves)
            if (Search::MoveText(variant, move) == text) {
                played = &move;
                break;
            }
        if (!played)
            return "Move " + std::to_string(i + 1) + " (\"" + text.substr(0, 40) +
                   "\") is not legal in that position";
        position = Search::Play(variant, position, *played);
    }
    if (result.Outcome == ClaimedOutcome::Lost) return std::nullopt;  // resigned or out of time
    const Search::Side player = result.PlayerIsWhite ? Search::White : Search::Black;
    Search::GenerateMoves(variant, position, moves);
    if (position.toMove == player || !moves.empty())
        return std::string("The moves do not end in a win: the computer can still move");
    return std::nullopt;
}

}  // namespace AccountRules
