#pragma once
// One rule variant: board, set-up, how pieces move and capture, and the capture priority.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/draw_rules.h"
#include "rules/notation.h"

// How pieces move. Only diagonal movement exists.
enum class PawnMovementType : std::int32_t { Corner = 0 };

// Capture-priority criteria, most important first in a rule's list.
enum class CutOrder : std::int32_t {
    MultipleCut = 0,          // the sequences capturing the most pieces
    MultipleLeadCut = 1,      // the sequences capturing the most kings
    MultipleCutWithLead = 2,  // capturing with a king, and of a king's sequences the longest
    CaptureKinFirst = 3,      // the sequences capturing a king, the earliest king first
    // No priority at all: every sequence stays and the score does not change. Without it an
    // empty list means the majority rule, and free choice (American, English) had no name.
    FreeChoice = 4,
    // A king's capture beats a pawn's, and among a king's sequences the player chooses freely
    // (Czech). MultipleCutWithLead would also force the longest of the king's sequences.
    CaptureWithLead = 5,
};

// A read-only variant record. Built by the asset loader (or by tests) from its field values;
// nothing changes it afterwards, so rules may be compared by address as well as by Id.
class Rule {
public:
    // The authored values; the defaults are those of a rule with nothing set.
    struct Fields {
        std::string id;
        std::string name;
        std::string flagOnActive;    // picture of the menu tile's "selected" highlight
        std::string flagOnDeactive;  // picture on the menu tile itself
        ::PawnMovementType pawnMovementType = ::PawnMovementType::Corner;
        bool isBlackCorners = false;  // true: pieces on x + y even
        std::int32_t boardSize = 0;
        std::int32_t pawnInitialRowCount = 0;
        bool allowBackwardCutForPawns = false;
        bool continuePawnJumpAtBoardEnd = true;
        bool allowPawnCutLead = false;
        bool isQueen = false;
        bool canLeadMoveMultiBox = false;  // flying kings
        bool isLeadCutEndPositionFixed = false;
        std::vector<CutOrder> cutOrders;
        DrawRules draw;          // what the variant's rulebook draws by rule
        NotationRules notation;  // how its players write the moves
    };

    Rule() = default;
    explicit Rule(Fields fields) : _f(std::move(fields)) {}

    const std::string& Id() const { return _f.id; }
    const std::string& Name() const { return _f.name; }
    const std::string& FlagOnActive() const { return _f.flagOnActive; }
    const std::string& FlagOnDeactive() const { return _f.flagOnDeactive; }
    ::PawnMovementType PawnMovementType() const { return _f.pawnMovementType; }
    bool IsBlackCorners() const { return _f.isBlackCorners; }
    std::int32_t BoardSize() const { return _f.boardSize; }
    std::int32_t PawnInitialRowCount() const { return _f.pawnInitialRowCount; }
    bool AllowBackwardCutForPawns() const { return _f.allowBackwardCutForPawns; }
    bool ContinuePawnJumpAtBoardEnd() const { return _f.continuePawnJumpAtBoardEnd; }
    bool AllowPawnCutLead() const { return _f.allowPawnCutLead; }
    bool IsQueen() const { return _f.isQueen; }
    bool CanLeadMoveMultiBox() const { return _f.canLeadMoveMultiBox; }
    bool IsLeadCutEndPositionFixed() const { return _f.isLeadCutEndPositionFixed; }
    const std::vector<CutOrder>& CutOrders() const { return _f.cutOrders; }
    const DrawRules& Draw() const { return _f.draw; }
    const NotationRules& Notation() const { return _f.notation; }
    // A move in the variant's notation: `path` is the start square then each landing square.
    std::string MoveText(std::span<const VecInt> path, bool capture) const {
        return ::MoveText(_f.notation, _f.boardSize, _f.isBlackCorners, path, capture);
    }

private:
    Fields _f;
};
