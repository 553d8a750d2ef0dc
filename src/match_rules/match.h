#pragma once
// One refereed match as a value: the variant, the position, the side to move, the turn clock
// (on the caller's clock), the moves played, the refusals of each side and, once it ends, the
// result. Each operation says what follows from it: accepted, or refused with a reason; and
// the result when that ends the match. The server referees every online room with it and the
// game's in-process hub does the same, so the two cannot disagree.
//
// Standard library and the rules library only. Not thread-safe: the owner serialises calls.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rules/board_data.h"
#include "rules/draw_rules.h"
#include "rules/rule.h"
#include "rules/unit_type.h"
#include "rules/vec_int.h"

namespace MatchRules {

using Clock = std::chrono::steady_clock;

// One step of a move as the devices send it: from a square to a square, and the id of the
// piece it captures (empty for none). A piece's id is "x,y" of its start square
// (rules/start_position.h) and stays with it for the whole match.
struct WireStep {
    VecInt Start;
    VecInt End;
    std::string Captured;
    bool operator==(const WireStep&) const = default;
};
struct WireMove {
    std::string UnitId;
    std::vector<WireStep> Steps;  // in playing order
    bool operator==(const WireMove&) const = default;
};

enum class EndReason {
    NoMovesLeft,   // the side to move has no legal move (or no piece): the other wins
    TimeUp,        // the side to move ran out of time (the server's clock, or its own word)
    Resigned,      // a player left the match on purpose
    OpponentLeft,  // a player's connection dropped and did not come back in time
    Refusals,      // a player sent one refused move too many
    Draw,          // a draw rule ended it (Settings::DrawRule); no winner
    DrawAgreed,    // one side offered a draw and the other accepted; no winner
};
const char* EndReasonName(EndReason reason);

enum class Refusal {
    None,
    NotRunning,    // not started yet, or already over
    NotYourTurn,   // the other side is to move
    NotYourPiece,  // the piece is the other side's
    UnknownPiece,  // no piece of this match has that id, or it has been captured
    IllegalMove,   // not exactly one of the legal alternatives of the position
    Unreadable,    // the move's text could not be read (decided by the caller)
};
const char* RefusalName(Refusal refusal);

struct Result {
    std::optional<UnitType> Winner;  // none: a draw
    EndReason Reason = EndReason::NoMovesLeft;
    std::string Detail;  // for draws: the draw rule's reason
    bool operator==(const Result&) const = default;
};

struct Piece {
    UnitType Side = UnitType::Black;
    bool Crowned = false;
    std::string Id;
};

class Match;
struct Snapshot;

struct Settings {
    // The turn's time on the devices, and what the referee adds for the network and for the
    // devices to show the move before the next turn's clock starts there.
    std::chrono::milliseconds TurnTime{30000};
    std::chrono::milliseconds Grace{2000};
    // The devices hold the first turn until the board has been seen for this long.
    std::chrono::milliseconds FirstTurnExtra{2000};
    // Refused moves a side may send in one match; the next one loses it.
    int MaxRefusals = 3;
    // For the room referee: from the colour draw to the start of the clock at most; a match
    // that has not started by then is called off.
    std::chrono::milliseconds StartWithin{60000};
    // The draw rules, asked after every accepted move that did not end the match: a reason
    // ends it drawn. None by default: the rules library has no draw rules yet.
    std::function<std::optional<std::string>(const Match&)> DrawRule;
};

struct Verdict {
    Refusal Refused = Refusal::None;  // None: accepted
    std::string Message;              // why, in a sentence, for a refusal
    std::optional<Result> Ended;      // the match ended with this operation
    bool Accepted() const { return Refused == Refusal::None; }
};

class Match {
public:
    // Black is to move, its clock running from `now` (plus FirstTurnExtra).
    Match(const ::Rule& rule, Settings settings, Clock::time_point now);

    const ::Rule& Rule() const { return *_rule; }
    int Size() const { return _size; }
    UnitType SideToMove() const { return _toMove; }
    bool Running() const { return !_result.has_value(); }
    const std::optional<Result>& Outcome() const { return _result; }
    // When the side to move loses on time (grace included).
    Clock::time_point Deadline() const { return _deadline; }
    const std::vector<WireMove>& History() const { return _history; }
    int Refusals(UnitType side) const { return _refusals[Index(side)]; }
    // The piece on a square; none for an empty square or one off the board.
    const std::optional<Piece>& At(VecInt square) const;

    // A move of `side`, received at `now`. An accepted move is played: the other side is to
    // move with a fresh clock, or the match ends (that side cannot move, or a draw rule).
    // A refused one changes nothing but the sender's refusal count; the one past
    // MaxRefusals ends the match as its loss.
    Verdict Play(UnitType side, const WireMove& move, Clock::time_point now);
    // A move that the caller could not even read, counted as Play counts refusals.
    Verdict Refuse(UnitType side, Refusal why, std::string message);
    // The side to move has lost on time once `now` reaches the deadline.
    std::optional<Result> CheckClock(Clock::time_point now);
    // The side to move says its own time ran out (its device's clock went first).
    std::optional<Result> OwnTimeUp(UnitType side);
    // A side leaves (Resigned) or is gone for good (OpponentLeft): the other side wins.
    // Nothing changes when the match is already over.
    std::optional<Result> Forfeit(UnitType side, EndReason reason);
    // Both sides agreed to a draw. Nothing changes when the match is already over.
    std::optional<Result> AgreeDraw();

    // The legal moves of the side to move, in the wire form.
    std::vector<WireMove> LegalMoves() const;
    // What the variant's draw rules count at the current position: its occurrences (itself
    // included), the plies since the last capture or man move, and the plies in a limited
    // ending (-1: in none).
    int Occurrences() const { return _positions.Occurrences(); }
    int QuietPlies() const { return _positions.QuietPlies(); }
    int EndingPlies() const { return _positions.EndingPlies(); }

    // A match read back from its snapshot (match_snapshot.h) by replaying its moves.
    friend std::optional<Match> RestoreMatch(const Snapshot& snapshot, const ::Rule& rule, Settings settings,
                                             Clock::time_point now, std::string* error);

private:
    static int Index(UnitType side) { return side == UnitType::Black ? 0 : 1; }
    std::size_t SquareIndex(VecInt square) const {
        return static_cast<std::size_t>(square.x) * static_cast<std::size_t>(_size) +
               static_cast<std::size_t>(square.y);
    }
    bool OnBoard(VecInt square) const {
        return square.x >= 0 && square.y >= 0 && square.x < _size && square.y < _size;
    }
    std::vector<WireMove> LegalMovesOf(UnitType side) const;
    // The generator's legal moves of a side, each handed to `visit` with the board model they
    // point into, until it returns true; true when one did.
    template <class Visit>
    bool AnyLegal(UnitType side, Visit visit) const;
    std::optional<Result> End(Result result);
    BoardData BoardNow() const;
    DrawPosition PositionNow() const;
    Verdict Refused(UnitType side, Refusal why, std::string message);

    std::shared_ptr<const ::Rule> _rule;  // shared by copies of the match
    Settings _settings;
    int _size = 0;
    std::vector<std::optional<Piece>> _squares;  // column-major, as the board model
    UnitType _toMove = UnitType::Black;
    Clock::time_point _deadline;
    std::vector<WireMove> _history;
    int _refusals[2] = {0, 0};
    std::optional<Result> _result;
    // Only the positions the counts above can still look at: a capture or a man move outside
    // a limited ending starts it over, so a long match does not keep every position.
    PositionHistory _positions;
};

}  // namespace MatchRules
