// The replay of a match against the computer, on the fast generator (the same legal moves
// as the board model's GetMoves).
#include "account_rules/wallet_service.h"
#include "rules/draw_rules.h"
#include "search/board_conversion.h"
#include "search/move_generator.h"
#include "search/position.h"
#include "search/variant.h"

namespace AccountRules {

std::optional<std::string> CheckComputerMatch(const ::Rule& rule,
                                              const ComputerMatchResult& result) {
    const Search::Variant variant(rule);
    Search::Position position = Search::StartPosition(variant);
    Search::MoveList moves;
    // The positions for the draw rules, only when a draw is claimed.
    const bool drawClaimed = result.Outcome == ClaimedOutcome::Drawn;
    std::vector<DrawPosition> history;
    auto record = [&] {
        if (drawClaimed)
            history.push_back(DrawPosition::Of(Search::ToBoard(variant, position),
                                               Search::ToUnitType(position.toMove)));
    };
    record();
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
        record();
    }
    if (result.Outcome == ClaimedOutcome::Lost) return std::nullopt;  // resigned or out of time
    if (drawClaimed) {
        if (JudgeDraw(rule.Draw(), history) == DrawReason::None)
            return std::string("The moves do not end in a draw by the variant's rules");
        return std::nullopt;
    }
    const Search::Side player = result.PlayerIsWhite ? Search::White : Search::Black;
    Search::GenerateMoves(variant, position, moves);
    if (position.toMove == player || !moves.empty())
        return std::string("The moves do not end in a win: the computer can still move");
    return std::nullopt;
}

}  // namespace AccountRules
