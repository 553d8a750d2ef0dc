#pragma once
// The referee of the rooms that play a match for a stake: a room whose properties name a
// rule variant ("BoardSize") and a stake group ("GameRoomGroupId") of the catalogue. It sits
// in front of the room rules for every request that can touch such a room and reads the
// game's own events:
//   103 the master client's colour draw   -> a match is set up, both halves of the stake held
//    11 the master client's start          -> the match's clock starts (Black to move)
//    20 a move                             -> checked against the referee's own position;
//                                             relayed only when legal and the sender's turn
//    23 the sender's own time ran out      -> accepted only from the side to move
//    25 the master client's restart        -> a new match with the same colours
// Everything else is relayed as the room rules do. A refused event reaches only its sender
// (EventRefused); the fourth refused move of a match loses it. The referee keeps each
// turn's clock (Settings: the turn's time plus a grace from when the previous move was
// relayed); a player who leaves the room loses (resigned), and so does one whose dropped
// seat expires (opponent left). Before the start a leaving player, or a start that does not
// come within Settings::StartWithin, calls the match off (both halves go back). One
// MatchResult goes to both players once the stake is paid.
//
// Coins move outside: the referee asks for holds and settlements in its Work and is told
// their outcome (StakesHeld, Settled). Pure and single-threaded like the room rules: the
// caller serialises the calls and passes the time in.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "match_rules/match.h"
#include "match_rules/match_snapshot.h"
#include "room_rules/lobby.h"
#include "rules/rule.h"

namespace MatchReferee {

using Clock = std::chrono::steady_clock;

// The game's event codes that the referee reads (the game names them in src/play).
inline constexpr std::uint8_t START_ACCEPTED_CODE = 11;
inline constexpr std::uint8_t MOVE_CODE = 20;
inline constexpr std::uint8_t TIME_UP_CODE = 23;
inline constexpr std::uint8_t RESTART_CODE = 25;
inline constexpr std::uint8_t COLOUR_DRAW_CODE = 103;

// The room properties that make a room refereed.
inline constexpr const char* VARIANT_KEY = "BoardSize";
inline constexpr const char* STAKE_GROUP_KEY = "GameRoomGroupId";

struct Catalogue {
    std::vector<::Rule> Variants;
    std::map<std::string, std::int64_t> Stakes;  // stake group id -> the whole stake
};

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
// What an operation causes: notices to send (in order), then coins to move.
struct Work {
    Work() = default;
    // The room rules' own answer, for a caller that sends either.
    Work(RoomRules::Deliveries deliveries) : Deliveries(std::move(deliveries)) {}
    RoomRules::Deliveries Deliveries;
    std::vector<StakeHold> Holds;
    std::vector<StakeSettlement> Settlements;
};
// The outcome of a hold or a settlement.
struct CoinOutcome {
    bool Ok = true;
    std::string Message;
    std::int64_t CoinsMoved = 0;
    RoomRules::Balances Balances;
};

// A move event's content read ahead of the referee (it reads itself when not given one), so
// a caller that serialises the referee can decode outside its lock.
struct ReadMove {
    std::optional<MatchRules::WireMove> Move;
    std::string Error;  // when there is none
};
ReadMove ReadMoveContent(const RoomRules::EventContent& content);

class RoomReferee {
public:
    RoomReferee(RoomRules::Lobby& lobby, Catalogue catalogue, MatchRules::Settings settings = {});

    bool Refereed(const RoomRules::Properties& roomProperties) const;

    // The room rules' operations that a refereed room must see.
    Work RaiseEvent(RoomRules::ClientId client, std::uint8_t code, const RoomRules::EventContent& content,
                    Clock::time_point now, const ReadMove* read = nullptr);
    Work Leave(RoomRules::ClientId client);
    Work Disconnect(RoomRules::ClientId client);
    // The room rules' expiry of dropped seats, then the clocks.
    Work Expire(Clock::time_point now);
    // The clocks alone: matches whose side to move ran out of time end.
    Work Tick(Clock::time_point now);
    // When the next clock runs out, if any match is running.
    std::optional<Clock::time_point> NextDeadline() const;

    Work StakesHeld(const std::string& matchId, const CoinOutcome& outcome);
    Work Settled(const std::string& matchId, const CoinOutcome& outcome);

    // The match being played (or last played) in a room; null when none.
    const MatchRules::Match* MatchIn(const std::string& room) const;
    // The room's match as another node would go on with it; none for a room without one.
    std::optional<MatchRules::Snapshot> SnapshotOf(const std::string& room, Clock::time_point now) const;
    std::size_t TableCount() const { return _tables.size(); }
    const MatchRules::Settings& Settings() const { return _settings; }

private:
    enum class Hold { Pending, Held, Refused };
    struct Table {
        std::string Room;
        const ::Rule* Variant = nullptr;
        std::int64_t Stake = 0;
        std::string MatchId;
        int Actors[2] = {0, 0};  // Black, White
        std::string Accounts[2];
        Hold Holding = Hold::Pending;
        std::optional<MatchRules::Match> Match;  // from the start on
        std::optional<MatchRules::Result> Result;
        std::string ResultReason;  // the result's name on the wire
        bool Settling = false;
        bool Told = false;  // the result notice went out
        std::vector<RoomRules::ClientId> Leavers;  // told the result too
        std::optional<Clock::time_point> StartBy;  // before the clock starts
        std::optional<Clock::time_point> DeadlineKey;
    };

    Table* TableOf(const std::string& room);
    std::optional<UnitType> SideOf(const Table& table, int actor) const;
    void Refuse(Work& work, RoomRules::ClientId client, std::uint8_t code, const std::string& reason,
                const std::string& message);
    void Relay(Work& work, RoomRules::ClientId client, std::uint8_t code, const RoomRules::EventContent& content);
    bool NewMatch(Work& work, const std::string& room, int blackActor, int whiteActor, Clock::time_point now);
    void StartClock(Table& table, Clock::time_point now);
    void TrackDeadline(Table& table);
    void Finish(Work& work, Table& table, const MatchRules::Result& result, const std::string& reasonName);
    void TellResult(Work& work, Table& table, const CoinOutcome& outcome);
    void Forfeit(Work& work, const RoomRules::Seat& seat, MatchRules::EndReason reason,
                 std::optional<RoomRules::ClientId> leaver);
    void Tidy(const std::string& room);
    // Event 103 from the master of a full room: the colours, and a new match on them.
    void DrawColours(Work& work, RoomRules::ClientId client, const std::string& roomName, std::uint8_t code,
                     const RoomRules::EventContent& content, Clock::time_point now);
    // Event 23: the sender says its own time ran out (only the side to move can).
    void OwnTimeUp(Work& work, Table& table, RoomRules::ClientId client, int actor, std::uint8_t code,
                   const RoomRules::EventContent& content);
    void Play(Work& work, Table& table, RoomRules::ClientId client, int actor, const RoomRules::EventContent& content,
              Clock::time_point now, const ReadMove* read);

    RoomRules::Lobby& _lobby;
    Catalogue _catalogue;
    MatchRules::Settings _settings;
    std::unordered_map<std::string, Table> _tables;         // by room name
    std::unordered_map<std::string, std::string> _matches;  // match id -> room name
    std::set<std::pair<Clock::time_point, std::string>> _deadlines;  // running clocks
    std::uint64_t _matchesMade = 0;
    std::string _runStamp;  // keeps match ids apart from one run of the service to the next
};

}  // namespace MatchReferee
