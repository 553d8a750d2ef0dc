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
//    26 a player resigns                   -> the opponent wins (resigned)
//    27 a player offers a draw             -> recorded and relayed; an offer that crosses
//                                             the opponent's open one is an agreement
//    28 / 29 the offered player accepts / declines -> drawn (drawAgreed) / the offer is gone;
//                                             the offered player's move declines it too
// Everything else is relayed as the room rules do. A refused event reaches only its sender
// (EventRefused); the fourth refused move of a match loses it. The referee keeps each
// turn's clock (Settings: the turn's time plus a grace from when the previous move was
// relayed); a player who leaves the room loses (resigned), and so does one whose dropped
// seat expires (opponent left). Before the start a leaving player, or a start that does not
// come within Settings::StartWithin, calls the match off (both halves go back). One
// MatchResult goes to both players once the stake is paid.
//
// Coins move outside: the referee asks for holds and settlements in its Work and is told
// their outcome (StakesHeld, Settled). This class runs every room's TableReferee inline over
// one Lobby (the in-process hub, the tests); the server runs the same tables on strands of
// their own. Pure and single-threaded like the room rules: the caller serialises the calls
// and passes the time in.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "match_rules/match.h"
#include "match_rules/match_snapshot.h"
#include "match_rules/referee/table_referee.h"
#include "room_rules/lobby.h"

namespace MatchReferee {

// What an operation causes: notices to send (in order), then coins to move.
struct Work {
    Work() = default;
    // The room rules' own answer, for a caller that sends either.
    Work(RoomRules::Deliveries deliveries) : Deliveries(std::move(deliveries)) {}
    RoomRules::Deliveries Deliveries;
    std::vector<StakeHold> Holds;
    std::vector<StakeSettlement> Settlements;
};

// Takes a table's steps on the room rules, in order, for the table of `room`.
RoomRules::Deliveries CarryOut(RoomRules::Lobby& lobby, const std::string& room, std::vector<RoomStep>&& steps);
// What a table needs to know of its room for an event that is not a move; none for no room.
std::optional<RoomFacts> FactsOf(const RoomRules::Lobby& lobby, const std::string& room);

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
    // Rooms with a match set up (a table goes with its room once its result is told).
    std::size_t TableCount() const;
    const MatchRules::Settings& Settings() const { return _setup.Rules; }

private:
    TableReferee* TableOf(const std::string& room);
    // The table's steps carried out on the lobby, its coins kept; the table goes when done.
    void Take(Work& work, TableReferee& table, TableWork&& done);

    RoomRules::Lobby& _lobby;
    TableSetup _setup;
    std::unordered_map<std::string, std::unique_ptr<TableReferee>> _tables;  // by room name
};

}  // namespace MatchReferee
