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

// One decision on its way: the lent generator, the board it looks ahead on, and how the
// chosen move is played.
struct Turn {
    MoveCalculator& Calculator;
    IBoardData& Board;
    UnitType Side;
    UnitType Opponent;
    const AIMoveChooser::ApplyCallback& Apply;
    AIDecision Decision;

    // Back to the original position first, so the move's pieces read the coordinates they
    // have on the real board. Returns true: the decision is made.
    bool Play(AIChoice choice, const MoveInfoData& move) {
        Board.ClearModifications();
        Decision.Choice = choice;
        Decision.Move = move;
        if (Apply) Apply(Decision.Move);
        return true;
    }
};

// Capturing is compulsory, so the legal list holds captures exactly when one exists.
bool PlayCapture(Turn& turn, const MoveInfoLists& groups) {
    for (const std::vector<MoveInfoData>& group : groups) {
        if (group.empty() || !HasSteps(group.front())) continue;
        if (group.front().Moves.front().IsCut()) return turn.Play(AIChoice::Capture, group.front());
    }
    return false;
}

// The opponent's first capture, answered by blocking its first landing square (with the first
// piece that can reach it, by its first alternative, wherever that goes) or else by moving
// the threatened piece away.
bool AnswerThreat(Turn& turn) {
    const std::vector<MoveInfoData> threats = Flatten(turn.Calculator.GetAllCuts(turn.Opponent));
    if (threats.empty() || threats.front().Moves.empty()) return false;
    Platform::Log("Get Simple Move For Target Box");
    const MoveData& threat = threats.front().Moves.front();

    const std::vector<MoveInfoData> blocks =
        Flatten(turn.Calculator.GetSimpleMoveForTargetBox(*threat.EndBox, turn.Side));
    if (!blocks.empty()) {
        Platform::Log("Simple Move For Target Box");
        return turn.Play(AIChoice::Block, blocks.front());
    }

    if (threat.DestroyableUnit == nullptr) return false;
    const VecInt threatened = threat.DestroyableUnit->Coordinate;
    for (const MoveInfoData& move : Flatten(turn.Calculator.GetSimpleMoves(turn.Side)))
        if (HasSteps(move) && move.Unit->Coordinate == threatened)
            return turn.Play(AIChoice::Escape, move);
    return false;
}

// Every piece's first alternative, in the order given, with what each side could capture
// after it.
std::vector<Candidate> LookAhead(Turn& turn, const MoveInfoLists& groups) {
    const int boardHeight = turn.Board.BoardSize().y;
    std::vector<Candidate> candidates;
    for (const std::vector<MoveInfoData>& group : groups) {
        if (group.empty() || !HasSteps(group.front())) continue;
        Candidate candidate;
        candidate.Move = group.front();
        candidate.Advancement = Advancement(candidate.Move, turn.Side, boardHeight);
        turn.Board.ClearModifications();
        turn.Board.ApplyModification(candidate.Move.Moves);
        std::vector<MoveInfoData> replies = Flatten(turn.Calculator.GetAllCuts(turn.Opponent));
        if (!replies.empty()) candidate.OpponentCuts = std::move(replies.front());
        candidate.MyCuts = Flatten(turn.Calculator.GetAllCuts(turn.Side)).size();
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

// Would giving away one piece let us take something back? The offers that allow a
// recapture, those with the fewest recaptures first.
std::vector<ExchangeCandidate> Exchanges(Turn& turn, const std::vector<const Candidate*>& unsafe) {
    std::vector<ExchangeCandidate> exchanges;
    for (const Candidate* candidate : unsafe) {
        if (candidate->OpponentCuts->Moves.size() != 1) continue;
        turn.Board.ClearModifications();
        turn.Board.ApplyModification(candidate->Move.Moves);
        turn.Board.ApplyModification(candidate->OpponentCuts->Moves);
        const std::size_t cuts = Flatten(turn.Calculator.GetAllCuts(turn.Side)).size();
        if (cuts > 0) exchanges.push_back({candidate, cuts});
    }
    std::stable_sort(
        exchanges.begin(), exchanges.end(),
        [](const ExchangeCandidate& a, const ExchangeCandidate& b) { return a.Cuts < b.Cuts; });
    return exchanges;
}

// Safe pieces (the opponent captures nothing after them) with the most follow-up captures,
// then the most advanced, first; unsafe ones giving away the shortest capture first.
void PlayQuietMove(Turn& turn, const std::vector<Candidate>& candidates) {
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
        turn.Play(AIChoice::MostFollowUpCuts, safe.front()->Move);
        return;
    }
    // Few safe moves and nothing risky: the shuffled order decides, not the sorting.
    if (unsafe.empty()) {
        turn.Play(AIChoice::FirstCandidate, candidates.front().Move);
        return;
    }
    if (safe.empty()) {
        turn.Play(AIChoice::ShortestOpponentCut, unsafe.front()->Move);
        return;
    }

    Platform::Log("Non cuts And Cuts Grater than 0");
    const std::vector<ExchangeCandidate> exchanges = Exchanges(turn, unsafe);
    Platform::Log("Cut With Cuts:" + std::to_string(exchanges.size()));
    // The coin is tossed only when there is an exchange to offer.
    if (!exchanges.empty() && Platform::RandomValue() > 0.5f) {
        turn.Play(AIChoice::Exchange, exchanges.front().Offer->Move);
        Platform::Log("Cut With Cut Selected");
        return;
    }
    Platform::Log("Non Cut With Cut Selected");
    turn.Play(AIChoice::SafeOverExchange, safe.front()->Move);
}

}  // namespace

AIDecision AIMoveChooser::Decide(IBoardData& board, UnitType side, const ApplyCallback& apply) {
    ScopedBoard lent(*_calculator, board);
    Turn turn{*_calculator, board, side, UnitTypeExtensions::Other(side), apply, {}};
    MoveInfoLists groups = turn.Calculator.GetMoves(side);
    if (PlayCapture(turn, groups) || AnswerThreat(turn)) return turn.Decision;

    // Look one move ahead with the first alternative of every piece, in a random piece order.
    ExtensionFunctions::Randomize(groups);
    const std::vector<Candidate> candidates = LookAhead(turn, groups);
    if (candidates.empty()) {
        board.ClearModifications();
        return turn.Decision;
    }
    PlayQuietMove(turn, candidates);
    return turn.Decision;
}

}  // namespace Game
