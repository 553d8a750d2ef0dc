#pragma once
// What the Games screen shows, apart from drawing it: the saved games as list entries, and
// one game as a replay that steps through its positions.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/pdn.h"
#include "rules/rule.h"

class Rules;

namespace Games {

// A PDN file that cannot be opened, read or replayed: "FILE: line N: problem" (the line is
// the PdnError's; 0 when the file itself could not be read).
class GameFileError : public std::runtime_error {
public:
    GameFileError(const std::string& message, int line)
        : std::runtime_error(message), _line(line) {}
    int Line() const { return _line; }

private:
    int _line;
};

// One saved game as the list shows it. A file that does not read keeps its place with
// `error` set, so one damaged file hides no other game.
struct SavedGameEntry {
    std::filesystem::path file;
    std::string date;      // "2027.01.02", as the Date tag has it
    std::string variant;   // the rule's name, or the GameType when unknown
    std::string opponent;  // the other player's name; both, "White – Black", when not `mine`
    bool mine = false;     // the player played one side
    std::string result;    // "Won", "Lost", "Draw" for `me`; else "White won", ...
    std::string error;     // empty when the game reads
};

// The entry of a game read from `file`; `me` is the player's own name, to tell the
// opponent and the result from the player's side.
SavedGameEntry EntryOf(const PdnGame& game, const std::filesystem::path& file, const Rules& rules,
                       const std::string& me);
// The entries of these files in their order (SavedGames() gives the newest first).
std::vector<SavedGameEntry> ListSavedGames(const std::vector<std::filesystem::path>& files,
                                           const Rules& rules, const std::string& me);

// A game and its positions: the one before the first move and the one after each move.
// Step, First and Last move within them; the board and the moves so far follow.
class GameReplay {
public:
    // Throws PdnError (with the line) for a game that is not of a known variant or does not
    // replay; a FEN tag (the game's set start) that does not read is refused on line 1.
    GameReplay(PdnGame game, const Rules& rules);

    const PdnGame& Game() const { return _game; }
    const ::Rule& Rule() const { return _rule; }
    // 0 is the start; Moves().size() the end.
    std::size_t Index() const { return _index; }
    std::size_t PositionCount() const { return _positions.size(); }
    const PdnPosition& Current() const { return _positions[_index]; }
    const std::vector<std::string>& Moves() const { return _game.moves; }
    // The moves played up to the current position.
    std::vector<std::string> MovesSoFar() const;
    // Moves forward (+) or back (-) by `moves`, stopping at either end; false when it could
    // not move at all.
    bool Step(int moves);
    void First() { _index = 0; }
    void Last() { _index = _positions.size() - 1; }
    // The game as PDN text, for an export.
    std::string Text() const { return WritePdn(_game); }

private:
    PdnGame _game;
    ::Rule _rule;
    std::vector<PdnPosition> _positions;
    std::size_t _index = 0;
};

// Reads a PDN file (a regular file of at most 4 MiB) into a replay. Throws GameFileError
// naming the file and the line.
GameReplay LoadGameFile(const std::filesystem::path& file, const Rules& rules);
// The same for text at hand (the clipboard); `source` names it in the message.
GameReplay LoadGameText(const std::string& text, const std::string& source, const Rules& rules);

}  // namespace Games
