#pragma once
// The computer player's decision: one legal move chosen by a fixed list of rules.
#include <cstdint>
#include <functional>

#include "rules/board_data.h"       // IBoardData, ApplyModification
#include "rules/move_calculator.h"  // MoveCalculator, MoveInfoData
#include "rules/unit_type.h"

namespace Game {

// Which rule of the decision picked the move.
enum class AIChoice : std::int32_t {
    None = 0,                 // the side has no legal move: nothing is played
    Capture = 1,              // a capture exists: the generator's first one
    Block = 2,                // a piece that can step onto the opponent's landing square
    Escape = 3,               // the threatened piece steps away
    MostFollowUpCuts = 4,     // more than three safe pieces: the best sorted safe one
    FirstCandidate = 5,       // nothing unsafe: the first piece of the shuffled order
    ShortestOpponentCut = 6,  // only unsafe pieces: the shortest capture given away
    Exchange = 7,             // the coin toss offered a piece that allows a recapture
    SafeOverExchange = 8,     // 1 to 3 safe pieces and no exchange taken: the best safe one
};

// The outcome of one decision. Move refers to the board model it was computed on, read in
// its original position (the chooser undoes its look-ahead before handing it out).
struct AIDecision {
    AIChoice Choice = AIChoice::None;
    MoveInfoData Move;
};

// The heart of AIPlayer, kept free of scenes so it can be tested and benchmarked on a bare
// board model. Looks at most one move of each side ahead: capture if possible; answer a
// threatened capture by blocking its landing square or moving the threatened piece; else
// prefer pieces whose first alternative gives the opponent nothing to capture and leaves the
// most captures for itself, with a coin toss deciding whether to offer an exchange.
// Randomness (the piece order, the coin) comes from the shared generator Platform::Random(),
// and the decision writes its diagnostic lines to Platform::Log.
class AIMoveChooser {
public:
    // Called with the chosen move at the moment the decision plays it (some log lines follow).
    using ApplyCallback = std::function<void(const MoveInfoData&)>;

    // The generator is borrowed; Decide points it at the board it is given.
    explicit AIMoveChooser(MoveCalculator& calculator) : _calculator(&calculator) {}

    // Chooses a move of `side` on `board`. The look-ahead plays and clears steps on the board,
    // so give a model without pending modifications; it is left in the position it came in.
    // The move is always one of GetMoves(side), or none when that is empty.
    AIDecision Decide(IBoardData& board, UnitType side, const ApplyCallback& apply = {});

private:
    MoveCalculator* _calculator;
};

}  // namespace Game
