#pragma once
// Saved games in PDN, the draughts game format: tag pairs ([Event "..."]), then the moves
// with their numbers and the result. Standard library only, like the rest of the rules.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/board_data.h"
#include "rules/rule.h"

// A PDN text that cannot be read or replayed; Line() is the line of the fault (from 1).
class PdnError : public std::runtime_error {
public:
    PdnError(int line, const std::string& problem)
        : std::runtime_error("line " + std::to_string(line) + ": " + problem), _line(line) {}
    int Line() const { return _line; }

private:
    int _line;
};

// One game: its tags in the order written and its moves in the variant's notation.
struct PdnGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::string> moves;
    std::string result = "*";  // "2-0", "0-2", "1-1", or "*" unfinished (see PdnResult)
    // Where each move stood in the text read (lines from 1); empty for a game not read.
    std::vector<int> moveLines;

    // The value of a tag, or empty.
    std::string Tag(std::string_view name) const;
    void SetTag(const std::string& name, const std::string& value);
    // The same tags, moves and result (where the moves stood in a text does not count).
    bool operator==(const PdnGame& other) const {
        return tags == other.tags && moves == other.moves && result == other.result;
    }
};

// The PDN game type of a variant ("20" International, "21" American and English, ...).
std::string PdnGameType(const Rule& rule);
// The result text for the first mover's win, the other side's win, or a draw, as draughts
// PDN writes them: "2-0", "0-2", "1-1".
std::string PdnResult(bool firstMoverWon, bool draw);

// The game as PDN text: tags, a blank line, the numbered moves (a few to a line), the result.
std::string WritePdn(const PdnGame& game);
// Reads the first game of a PDN text, passing over comments, variations, numeric
// annotations, a move's strength marks and '%' lines. Throws PdnError naming the line: a tag
// that is not [Name "value"], a move that is not squares joined by '-' or 'x', a wrong move
// number, a comment or variation left open.
PdnGame ReadPdn(std::string_view text);

class Rules;
// The variant of a game's GameType tag among `rules`; throws PdnError (line 1) when absent
// or unknown.
const Rule& PdnVariant(const PdnGame& game, const Rules& rules);

// Plays the game's moves from the variant's start position, each found among the legal
// moves by its text in the variant's notation. The positions before the first move and after
// each, with the side to move; throws PdnError naming the line of an illegal move.
struct PdnPosition {
    BoardData board;
    UnitType toMove;
};
std::vector<PdnPosition> ReplayPdn(const Rule& rule, const PdnGame& game);
// The same from another start (a game begun from a set position, its FEN tag).
std::vector<PdnPosition> ReplayPdn(const Rule& rule, const PdnGame& game, PdnPosition start);
