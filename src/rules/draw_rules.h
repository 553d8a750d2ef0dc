#pragma once
// The draw rules of a variant and the position history they are judged on. The match, the
// server's referee and the search ask the same question here: is the game drawn by rule?
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rules/board_data.h"
#include "rules/unit_type.h"

// The pieces of one side.
struct Material {
    int kings = 0;
    int men = 0;
    bool operator==(const Material&) const = default;
};

// An ending the rulebook limits: the stronger side holds one of `strong` against a lone
// king, and the game is drawn once each side has played `moves` moves in it.
struct DrawEnding {
    std::vector<Material> strong;
    int moves = 0;
    std::string source;  // the rulebook article
};

// What a variant's rulebook draws by rule. A limit of 0 is a rule the variant does not have;
// each source names the article the value comes from.
struct DrawRules {
    // The same position with the same side to move, for this many times (the first counts).
    int repetitions = 0;
    std::string repetitionsSource;
    // Moves by each side in a row with no capture and no man moved (only kings moved).
    int quietMoves = 0;
    std::string quietMovesSource;
    std::vector<DrawEnding> endings;
};

enum class DrawReason : std::int32_t {
    None = 0,
    Repetition = 1,  // the repetition rule
    MoveRule = 2,    // the quiet-move count or an ending's limit
};

// A position as the draw rules compare it: every square's occupant and the side to move.
struct DrawPosition {
    // Column-major like BoardData: 0 empty, then EMPTY + 1 + side * 2 + (king ? 1 : 0).
    std::vector<std::uint8_t> squares;
    UnitType toMove = UnitType::Black;

    static DrawPosition Of(const BoardData& board, UnitType toMove);
    Material MaterialOf(UnitType side) const;
    bool operator==(const DrawPosition&) const = default;
};

// Which limited ending the material is in: the index of its entry in rules.endings times 2,
// plus the stronger side (0 Black, 1 White); -1 for none.
int LimitedEnding(const DrawRules& rules, const Material& black, const Material& white);

// Whether `next` can never repeat a position before it: a piece was captured or a man moved
// (a man only goes forward, and a crowned man is gone as a man).
bool IsIrreversible(const DrawPosition& before, const DrawPosition& next);

// The verdict on the last position of a game's history (the start position first).
DrawReason JudgeDraw(const DrawRules& rules, std::span<const DrawPosition> history);

// The positions of one game from its start, after each move, and the draw verdict on the
// last. Cheap enough for every move of a match: only the positions since the last capture or
// man move are looked at.
class PositionHistory {
public:
    explicit PositionHistory(DrawRules rules = {}) : _rules(std::move(rules)) {}

    const DrawRules& Rules() const { return _rules; }
    // Starts over from `start`.
    void Reset(DrawPosition start);
    void Push(DrawPosition next);
    // Takes the last position back; the start position stays.
    void Pop();
    std::size_t Size() const { return _positions.size(); }
    const std::vector<DrawPosition>& Positions() const { return _positions; }

    DrawReason Draw() const { return JudgeDraw(_rules, _positions); }
    // The counts behind the verdict, for tests and the search.
    int Occurrences() const;  // of the last position, itself included
    int QuietPlies() const;   // plies since the last capture or man move
    // Plies played since the material of a limited ending arose (-1: not in one).
    int EndingPlies() const;

private:
    DrawRules _rules;
    std::vector<DrawPosition> _positions;
};
