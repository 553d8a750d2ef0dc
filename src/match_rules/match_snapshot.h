#pragma once
// A refereed room's match as a short text, written after every change so that another node
// can go on with it when the one that referees it is gone: the seats and accounts, the stake
// and how far its coins have moved, the moves played, the position they lead to with the
// side to move, the draw counts, the refusals, the time left on the running clock, and the
// result once there is one.
//
// The reader trusts nothing: the text ends with a checksum of all before it, every field is
// checked for its range, and RestoreMatch replays the moves from the start and refuses a
// snapshot whose position, side to move or draw counts differ from what the moves give.
//
// The clock is stored as the time left, not as a time point: the nodes' steady clocks share
// no epoch.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match_rules/match.h"

namespace MatchRules {

// How far the coins of the match have gone. Hold and settlement are idempotent per match id
// in the wallet, so a node that takes over asks again for whatever is not Settled.
enum class StakeState {
    Pending,   // the hold was asked for, no answer yet
    Held,      // both halves are held
    Refused,   // a player could not pay: the match is off
    Settling,  // the result is known, the payment was asked for
    Settled,   // paid (or refunded)
};
const char* StakeStateName(StakeState state);

struct SnapshotSeat {
    std::string Account;
    int Actor = 0;  // the player's number in the room
    bool operator==(const SnapshotSeat&) const = default;
};

struct Snapshot {
    std::string Room;
    std::string MatchId;
    std::string Variant;  // the rule id
    std::int64_t Stake = 0;
    StakeState Stakes = StakeState::Pending;
    SnapshotSeat Seats[2];  // Black, White
    // Grows with every change of the match: of two snapshots of one match, the larger is newer.
    std::uint64_t Sequence = 0;

    // The rest is the match itself, from the start of its clock on.
    bool Started = false;
    UnitType ToMove = UnitType::Black;
    // Before the start: until the match is called off; after: the side to move's time, grace
    // included.
    std::chrono::milliseconds Remaining{0};
    int Refusals[2] = {0, 0};
    int Occurrences = 1;  // of the last position
    int QuietPlies = 0;   // since the last capture or man move
    std::vector<WireMove> History;
    // Column-major like the board model: '.' empty, 'b' 'w' men, 'B' 'W' kings.
    std::string Board;
    std::optional<Result> Outcome;

    bool operator==(const Snapshot&) const = default;
};

// The match part of a snapshot (Started and what follows) as the match stands at `now`.
void TakeMatch(Snapshot& snapshot, const Match& match, Clock::time_point now);

std::string WriteSnapshot(const Snapshot& snapshot);
// Nothing, with the reason in `error` when given, for a text that is damaged, cut short or
// not a snapshot of this version.
std::optional<Snapshot> ReadSnapshot(std::string_view text, std::string* error = nullptr);

// The match of a started snapshot, its clock running on from `now`: its moves replayed on
// `rule`, then the refusals, the clock and the result. Nothing (with the reason) when the
// moves are not legal in turn or do not lead to the snapshot's position and counts.
std::optional<Match> RestoreMatch(const Snapshot& snapshot, const ::Rule& rule, Settings settings,
                                  Clock::time_point now, std::string* error = nullptr);

}  // namespace MatchRules
