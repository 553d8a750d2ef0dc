#pragma once
// The referee of one refereed room (see room_referee.h for the rules it applies). It owns
// that room's match and clock and nothing else: it learns about the room from the facts it is
// handed with each call, and answers with the steps the room rules are to take for it, in
// order (relay this event, tell this client, tell the players), and the coins to move. So the
// server can run each room's referee on a strand of its own, apart from the room rules, and
// the in-process hub can run the same code inline: the two cannot disagree.
//
// Not thread-safe: one owner per table. Tables share one TableSetup, which is read-only but
// for its match counter (atomic).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "match_rules/match.h"
#include "match_rules/match_snapshot.h"
#include "room_rules/room_notices.h"
#include "rules/rule.h"

namespace MatchReferee {

using Clock = std::chrono::steady_clock;

// The game's event codes that the referee reads (the game names them in src/play).
inline constexpr std::uint8_t START_ACCEPTED_CODE = 11;
inline constexpr std::uint8_t MOVE_CODE = 20;
inline constexpr std::uint8_t TIME_UP_CODE = 23;
inline constexpr std::uint8_t RESTART_CODE = 25;
inline constexpr std::uint8_t RESIGN_CODE = 26;
inline constexpr std::uint8_t DRAW_OFFER_CODE = 27;
inline constexpr std::uint8_t DRAW_ACCEPTED_CODE = 28;
inline constexpr std::uint8_t DRAW_DECLINED_CODE = 29;
inline constexpr std::uint8_t COLOUR_DRAW_CODE = 103;

// The room properties that make a room refereed.
inline constexpr const char* VARIANT_KEY = "BoardSize";
inline constexpr const char* STAKE_GROUP_KEY = "GameRoomGroupId";

struct Catalogue {
    std::vector<::Rule> Variants;
    std::map<std::string, std::int64_t> Stakes;  // stake group id -> the whole stake
};

// True when a room with these properties is refereed under the catalogue.
bool Refereed(const Catalogue& catalogue, const RoomRules::Properties& roomProperties);

// Take half of Stake from each account for the match (AccountA plays Black).
struct StakeHold {
    std::string MatchId;
    std::string AccountA;
    std::string AccountB;
    std::int64_t Stake = 0;
    std::string Variant;  // the rule id
};
// Pay the held stake to Winner (empty: a draw, both get their half back).
struct StakeSettlement {
    std::string MatchId;
    std::string Winner;
    std::string Reason;
};
// The outcome of a hold or a settlement.
struct CoinOutcome {
    bool Ok = true;
    std::string Message;
    std::int64_t CoinsMoved = 0;
    RoomRules::Balances Balances;
};

// A move event's content read ahead of the referee (it reads itself when not given one), so
// a caller can decode on another thread than the referee's.
struct ReadMove {
    std::optional<MatchRules::WireMove> Move;
    std::string Error;  // when there is none
};
ReadMove ReadMoveContent(const RoomRules::EventContent& content);

// One thing the room rules are to do for the referee.
struct RoomStep {
    enum class Kind {
        Relay,          // the client's event, as the room rules raise it
        Notify,         // Message to Client alone
        NotifyPlayers,  // Message to everyone seated in the room, then to AlsoTell not seated
        Leave,          // the client leaves the room
        Disconnect,     // the client is gone for good
    };
    Kind What = Kind::Relay;
    RoomRules::ClientId Client = 0;
    std::uint8_t Code = 0;
    RoomRules::EventContent Content;
    RoomRules::Notice Message;
    std::vector<RoomRules::ClientId> AlsoTell;
};

struct TableWork {
    std::vector<RoomStep> Steps;
    std::vector<StakeHold> Holds;
    std::vector<StakeSettlement> Settlements;
};

// The room as the room rules see it when an event other than a move arrives.
struct RoomFacts {
    int MasterActor = 0;
    std::vector<RoomRules::Participant> Players;  // in order of entering
    RoomRules::Properties Properties;
};

struct TableSetup {
    TableSetup(Catalogue catalogue, MatchRules::Settings settings, std::size_t maxEventText);
    Catalogue Matches;
    MatchRules::Settings Rules;
    std::size_t MaxEventText;
    std::string RunStamp;  // keeps match ids apart from one run of the service to the next
    mutable std::atomic<std::uint64_t> MatchesMade{0};
};

class TableReferee {
public:
    // setup outlives the table.
    TableReferee(const TableSetup& setup, std::string room);

    const std::string& Room() const { return _room; }

    // An event of the client seated as `actor`. facts: needed for every code but a move.
    TableWork RaiseEvent(RoomRules::ClientId client, int actor, std::uint8_t code,
                         const RoomRules::EventContent& content, Clock::time_point now,
                         const RoomFacts* facts, const ReadMove* read = nullptr);
    // The client seated as `actor` leaves the room (it resigns), or says goodbye altogether.
    TableWork Leave(RoomRules::ClientId client, int actor);
    TableWork Disconnect(RoomRules::ClientId client, int actor);
    // The dropped seat of `actor` has expired (the room rules freed it): the opponent wins.
    TableWork SeatExpired(int actor);
    // The clock: the match ends when its side to move (or its start) ran out of time.
    TableWork Tick(Clock::time_point now);
    // When the clock runs out next, if it runs.
    std::optional<Clock::time_point> Deadline() const;

    TableWork StakesHeld(const std::string& matchId, const CoinOutcome& outcome);
    TableWork Settled(const std::string& matchId, const CoinOutcome& outcome);

    // True while a match has been set up here (from the colour draw on).
    bool HasMatch() const { return !_matchId.empty(); }
    const std::string& MatchId() const { return _matchId; }
    // Nothing is left to tell: the table may go once its room has.
    bool Idle() const { return !HasMatch() || _told; }
    // The match being played (or last played); null when none.
    const MatchRules::Match* Match() const { return _match ? &*_match : nullptr; }
    // The match as another node would go on with it (an open draw offer is not kept); none
    // before the first colour draw.
    std::optional<MatchRules::Snapshot> Snapshot(Clock::time_point now) const;
    // Goes on with a match that another node refereed, from its snapshot, its clock running
    // on from `now` with the time it had left. `work` asks again for what the snapshot shows
    // not done with the coins (a hold without an answer, a settlement asked for): the wallet
    // answers a repeat of either for the same match id with its first answer. False, with the
    // reason, for a snapshot of another room, an unknown variant or moves that do not replay.
    bool Restore(const MatchRules::Snapshot& snapshot, Clock::time_point now, TableWork& work,
                 std::string* error = nullptr);

private:
    enum class Hold { Pending, Held, Refused };

    std::optional<UnitType> SideOf(int actor) const;
    void Refuse(TableWork& work, RoomRules::ClientId client, std::uint8_t code,
                const std::string& reason, const std::string& message);
    void Relay(TableWork& work, RoomRules::ClientId client, std::uint8_t code,
               const RoomRules::EventContent& content);
    void NewMatch(TableWork& work, const RoomFacts& facts, int blackActor, int whiteActor,
                  Clock::time_point now);
    void Finish(TableWork& work, const MatchRules::Result& result, const std::string& reasonName);
    void TellResult(TableWork& work, const CoinOutcome& outcome);
    void Forfeit(TableWork& work, int actor, MatchRules::EndReason reason,
                 std::optional<RoomRules::ClientId> leaver);
    void Settle(TableWork& work);
    // Event 103 from the master of a full room: the colours, and a new match on them.
    void DrawColours(TableWork& work, RoomRules::ClientId client, const RoomFacts& facts,
                     std::uint8_t code, const RoomRules::EventContent& content,
                     Clock::time_point now);
    // Event 23: the sender says its own time ran out (only the side to move can).
    void OwnTimeUp(TableWork& work, RoomRules::ClientId client, int actor, std::uint8_t code,
                   const RoomRules::EventContent& content);
    // Events 26 to 29: a resignation, a draw offer and its answers.
    void EndOnPurpose(TableWork& work, RoomRules::ClientId client, int actor, std::uint8_t code,
                      const RoomRules::EventContent& content);
    void Play(TableWork& work, RoomRules::ClientId client, int actor,
              const RoomRules::EventContent& content, Clock::time_point now, const ReadMove* read);

    const TableSetup* _setup;
    std::string _room;
    // The match set up by the last colour draw (or restart).
    const ::Rule* _variant = nullptr;
    std::int64_t _stake = 0;
    std::string _matchId;
    int _actors[2] = {0, 0};  // Black, White
    std::string _accounts[2];
    Hold _holding = Hold::Pending;
    std::optional<MatchRules::Match> _match;  // from the start on
    std::optional<MatchRules::Result> _result;
    std::string _resultReason;  // the result's name on the wire
    bool _settling = false;
    bool _told = false;                         // the result notice went out
    std::vector<RoomRules::ClientId> _leavers;  // told the result too
    std::optional<Clock::time_point> _startBy;  // before the clock starts
    std::optional<UnitType> _drawOffer;         // the side whose draw offer is open
};

}  // namespace MatchReferee
