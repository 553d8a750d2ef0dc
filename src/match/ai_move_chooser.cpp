#include "match/ai_move_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "platform/services/random.h"
#include "shell/extension_functions.h"  // Randomize: the shared shuffle

namespace Game {
namespace {

// One piece's first alternative, looked at one move ahead.
struct Candidate {
    MoveInfoData Move;
    std::optional<MoveInfoData> OpponentCuts;  // the opponent's first capture after Move
    std::size_t MyCuts = 0;                    // our own capture alternatives after Move
    int Advancement = 0;
};

// A candidate that hands the opponent a single capture, and what we could take back then.
struct ExchangeCandidate {
    const Candidate* Offer;
    std::size_t Cuts;
};

std::vector<MoveInfoData> Flatten(MoveInfoLists lists) {
    std::vector<MoveInfoData> flat;
    for (std::vector<MoveInfoData>& alternatives : lists)
        for (MoveInfoData& info : alternatives) flat.push_back(std::move(info));
    return flat;
}

// Rows walked from the side's own edge; kings (which may go anywhere) come last. White counts
// from N rather than N - 1, so its pawns score one more, which never mixes with Black's.
int Advancement(const MoveInfoData& move, UnitType side, int boardHeight) {
    if (move.Unit->Crowned) return -1;
    const int base = side == UnitType::Black ? 0 : boardHeight;
    return std::abs(move.Moves.front().StartBox->Coordinate.y - base);
}

bool HasSteps(const MoveInfoData& move) {
    return move.Unit != nullptr && !move.Moves.empty();
}

}  // namespace

AIDecision AIMoveChooser::Decide(IBoardData& board, UnitType side, const ApplyCallback& apply) {
    MoveCalculator& calculator = *_calculator;
    ScopedBoard lent(calculator, board);
    const UnitType opponent = UnitTypeExtensions::Other(side);

    // Plays a move: back to the original position first, so the move's pieces read the
    // coordinates they have on the real board.
    AIDecision decision;
    auto play = [&](AIChoice choice, const MoveInfoData& move) {
        board.ClearModifications();
        decision.Choice = choice;
        decision.Move = move;
        if (apply) apply(decision.Move);
    };

    MoveInfoLists groups = calculator.GetMoves(side);

    // Capturing is compulsory, so the legal list holds captures exactly when one exists.
    for (const std::vector<MoveInfoData>& group : groups) {
        if (group.empty() || !HasSteps(group.front())) continue;
        if (group.front().Moves.front().IsCut()) {
            play(AIChoice::Capture, group.front());
            return decision;
        }
    }

    const std::vector<MoveInfoData> threats = Flatten(calculator.GetAllCuts(opponent));
    if (!threats.empty() && !threats.front().Moves.empty()) {
        Platform::Log("Get Simple Move For Target Box");
        const MoveData& threat = threats.front().Moves.front();

        // Only the first step's landing is blocked; the piece moved is the first that can
        // reach it, by its first alternative, wherever that goes.
        const std::vector<MoveInfoData> blocks =
            Flatten(calculator.GetSimpleMoveForTargetBox(*threat.EndBox, side));
        if (!blocks.empty()) {
            Platform::Log("Simple Move For Target Box");
            play(AIChoice::Block, blocks.front());
            return decision;
        }

        if (threat.DestroyableUnit != nullptr) {
            const VecInt threatened = threat.DestroyableUnit->Coordinate;
            for (const MoveInfoData& move : Flatten(calculator.GetSimpleMoves(side))) {
                if (HasSteps(move) && move.Unit->Coordinate == threatened) {
                    play(AIChoice::Escape, move);
                    return decision;
                }
            }
        }
    }

    // Look one move ahead with the first alternative of every piece, in a random piece order.
    ExtensionFunctions::Randomize(groups);
    const int boardHeight = board.BoardSize().y;
    std::vector<Candidate> candidates;
    for (const std::vector<MoveInfoData>& group : groups) {
        if (group.empty() || !HasSteps(group.front())) continue;
        Candidate candidate;
        candidate.Move = group.front();
        candidate.Advancement = Advancement(candidate.Move, side, boardHeight);
        board.ClearModifications();
        board.ApplyModification(candidate.Move.Moves);
        std::vector<MoveInfoData> replies = Flatten(calculator.GetAllCuts(opponent));
        if (!replies.empty()) candidate.OpponentCuts = std::move(replies.front());
        candidate.MyCuts = Flatten(calculator.GetAllCuts(side)).size();
        candidates.push_back(std::move(candidate));
    }
    if (candidates.empty()) {
        board.ClearModifications();
        return decision;
    }

    std::vector<const Candidate*> safe;
    std::vector<const Candidate*> unsafe;
    for (const Candidate& candidate : candidates)
        (candidate.OpponentCuts ? unsafe : safe).push_back(&candidate);
    std::stable_sort(safe.begin(), safe.end(), [](const Candidate* a, const Candidate* b) {
        if (a->MyCuts != b->MyCuts) return a->MyCuts > b->MyCuts;
        return a->Advancement > b->Advancement;
    });
    std::stable_sort(unsafe.begin(), unsafe.end(), [](const Candidate* a, const Candidate* b) {
        return a->OpponentCuts->Moves.size() < b->OpponentCuts->Moves.size();
    });

    if (safe.size() > 3) {
        Platform::Log("Non cuts Above 3");
        play(AIChoice::MostFollowUpCuts, safe.front()->Move);
        return decision;
    }
    if (unsafe.empty()) {
        // Few safe moves and nothing risky: the shuffled order decides, not the sorting.
        play(AIChoice::FirstCandidate, candidates.front().Move);
        return decision;
    }
    if (safe.empty()) {
        play(AIChoice::ShortestOpponentCut, unsafe.front()->Move);
        return decision;
    }

    Platform::Log("Non cuts And Cuts Grater than 0");
    // Would giving away one piece let us take something back?
    std::vector<ExchangeCandidate> exchanges;
    for (const Candidate* candidate : unsafe) {
        if (candidate->OpponentCuts->Moves.size() != 1) continue;
        board.ClearModifications();
        board.ApplyModification(candidate->Move.Moves);
        board.ApplyModification(candidate->OpponentCuts->Moves);
        const std::size_t cuts = Flatten(calculator.GetAllCuts(side)).size();
        if (cuts > 0) exchanges.push_back({candidate, cuts});
    }
    std::stable_sort(
        exchanges.begin(), exchanges.end(),
        [](const ExchangeCandidate& a, const ExchangeCandidate& b) { return a.Cuts < b.Cuts; });
    Platform::Log("Cut With Cuts:" + std::to_string(exchanges.size()));
    // The coin is tossed only when there is an exchange to offer.
    if (!exchanges.empty() && Platform::RandomValue() > 0.5f) {
        play(AIChoice::Exchange, exchanges.front().Offer->Move);
        Platform::Log("Cut With Cut Selected");
        return decision;
    }
    Platform::Log("Non Cut With Cut Selected");
    play(AIChoice::SafeOverExchange, safe.front()->Move);
    return decision;
}

}  // namespace Game
