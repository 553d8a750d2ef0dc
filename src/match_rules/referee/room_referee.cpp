#include "match_rules/referee/room_referee.h"

#include <algorithm>

#include "match_rules/referee/match_wire.h"

namespace MatchReferee {
namespace {

void Append(RoomRules::Deliveries& to, RoomRules::Deliveries&& more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

int SideIndex(UnitType side) {
    return side == UnitType::Black ? 0 : 1;
}

std::string RunStamp() {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return std::to_string(millis);
}

}  // namespace

ReadMove ReadMoveContent(const RoomRules::EventContent& content) {
    ReadMove read;
    const std::string* text = std::get_if<std::string>(&content);
    if (!text)
        read.Error = "the move is not a text";
    else
        read.Move = DecodeMove(*text, &read.Error);
    return read;
}

RoomReferee::RoomReferee(RoomRules::Lobby& lobby, Catalogue catalogue, MatchRules::Settings settings)
    : _lobby(lobby), _catalogue(std::move(catalogue)), _settings(std::move(settings)), _runStamp(RunStamp()) {}

bool RoomReferee::Refereed(const RoomRules::Properties& properties) const {
    auto variant = properties.find(VARIANT_KEY);
    auto group = properties.find(STAKE_GROUP_KEY);
    if (variant == properties.end() || group == properties.end()) return false;
    if (!_catalogue.Stakes.count(group->second)) return false;
    return std::any_of(_catalogue.Variants.begin(), _catalogue.Variants.end(),
                       [&](const ::Rule& rule) { return rule.Id() == variant->second; });
}

RoomReferee::Table* RoomReferee::TableOf(const std::string& room) {
    auto found = _tables.find(room);
    return found == _tables.end() ? nullptr : &found->second;
}

const MatchRules::Match* RoomReferee::MatchIn(const std::string& room) const {
    auto found = _tables.find(room);
    return found == _tables.end() || !found->second.Match ? nullptr : &*found->second.Match;
}

std::optional<MatchRules::Snapshot> RoomReferee::SnapshotOf(const std::string& room, Clock::time_point now) const {
    using MatchRules::StakeState;
    auto found = _tables.find(room);
    if (found == _tables.end()) return std::nullopt;
    const Table& table = found->second;
    MatchRules::Snapshot s;
    s.Room = table.Room;
    s.MatchId = table.MatchId;
    s.Variant = table.Variant->Id();
    s.Stake = table.Stake;
    s.Stakes = table.Holding == Hold::Refused ? StakeState::Refused
               : table.Told                   ? StakeState::Settled
               : table.Settling               ? StakeState::Settling
               : table.Holding == Hold::Held  ? StakeState::Held
                                              : StakeState::Pending;
    for (int i = 0; i < 2; ++i) s.Seats[i] = {table.Accounts[i], table.Actors[i]};
    if (table.Match) {
        MatchRules::TakeMatch(s, *table.Match, now);
    } else {
        using std::chrono::milliseconds;
        if (table.StartBy)
            s.Remaining = std::max(std::chrono::duration_cast<milliseconds>(*table.StartBy - now), milliseconds(0));
        s.Outcome = table.Result;
    }
    // Every change moves one of these forward and none back.
    const int stage[] = {0, 1, 1, 2, 3};
    s.Sequence = 1 + std::uint64_t(stage[static_cast<int>(s.Stakes)]) + (s.Started ? 1 : 0) + s.History.size() +
                 std::uint64_t(s.Refusals[0] + s.Refusals[1]) + (s.Outcome ? 1 : 0);
    return s;
}

std::optional<UnitType> RoomReferee::SideOf(const Table& table, int actor) const {
    if (actor == table.Actors[0]) return UnitType::Black;
    if (actor == table.Actors[1]) return UnitType::White;
    return std::nullopt;
}

void RoomReferee::Refuse(Work& work, RoomRules::ClientId client, std::uint8_t code, const std::string& reason,
                         const std::string& message) {
    Append(work.Deliveries, _lobby.Notify(client, RoomRules::EventRefused{code, reason, message}));
}

void RoomReferee::Relay(Work& work, RoomRules::ClientId client, std::uint8_t code,
                        const RoomRules::EventContent& content) {
    Append(work.Deliveries, _lobby.RaiseEvent(client, code, content));
}

// --- Events ---------------------------------------------------------------------------------

Work RoomReferee::RaiseEvent(RoomRules::ClientId client, std::uint8_t code, const RoomRules::EventContent& content,
                             Clock::time_point now, const ReadMove* read) {
    Work work;
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    Table* table = seat ? TableOf(seat->Room) : nullptr;
    // A room becomes a table with its first colour draw; until then its properties say.
    const RoomRules::Properties* properties = seat && !table ? _lobby.RoomProperties(seat->Room) : nullptr;
    if (!seat || (!table && !(properties && Refereed(*properties)))) {
        Relay(work, client, code, content);  // the room rules answer what is wrong, if anything
        return work;
    }
    const int actor = seat->ActorNumber;
    const bool decided = table && table->Result.has_value();
    const bool running = table && table->Match && !decided;
    auto refuse = [&](const char* reason, const char* message) {
        Refuse(work, client, code, reason, message);
        return work;
    };
    auto master = [&] {
        const auto room = _lobby.Room(seat->Room);
        return room && room->MasterActorNumber == actor;
    };

    switch (code) {
    case COLOUR_DRAW_CODE:
        if (!master()) return refuse("notMaster", "only the master client draws the colours");
        if (table && !decided)
            return refuse("matchRunning", "a match is already being played in this room");
        DrawColours(work, client, seat->Room, code, content, now);
        return work;
    case START_ACCEPTED_CODE:
        if (!master()) return refuse("notMaster", "only the master client starts the match");
        Relay(work, client, code, content);
        if (table && !table->Match && !decided && table->Holding != Hold::Refused) StartClock(*table, now);
        return work;
    case MOVE_CODE:
        if (!running) return refuse("notRunning", "no match is being played in this room");
        Play(work, *table, client, actor, content, now, read);
        return work;
    case TIME_UP_CODE:
        if (!running) return refuse("notRunning", "no match is being played in this room");
        OwnTimeUp(work, *table, client, actor, code, content);
        return work;
    case RESTART_CODE:
        if (!table) break;
        if (!master()) return refuse("notMaster", "only the master client restarts the match");
        if (!decided || !table->Told)
            return refuse("matchRunning", "the match in this room has not ended yet");
        Relay(work, client, code, content);
        NewMatch(work, seat->Room, table->Actors[0], table->Actors[1], now);
        return work;
    default:
        break;
    }
    Relay(work, client, code, content);
    return work;
}

void RoomReferee::DrawColours(Work& work, RoomRules::ClientId client, const std::string& roomName,
                              std::uint8_t code, const RoomRules::EventContent& content,
                              Clock::time_point now) {
    const auto room = _lobby.Room(roomName);
    if (!room || room->Players.size() != 2)
        return Refuse(work, client, code, "roomNotFull", "the colours are drawn for two players");
    const std::string* text = std::get_if<std::string>(&content);
    const ColourDraw draw = (text ? DecodeColourDraw(*text) : std::nullopt).value_or(ColourDraw{0, -1});
    if (draw.UnitType != 0 && draw.UnitType != 1)
        return Refuse(work, client, code, "unreadable", "the colour draw cannot be read");
    const auto& players = room->Players;
    const bool first = players[0].ActorNumber == draw.RealtimeId;
    if (!first && players[1].ActorNumber != draw.RealtimeId)
        return Refuse(work, client, code, "unreadable", "the colour draw names no player of this room");
    const int drawn = draw.RealtimeId;
    const int other = first ? players[1].ActorNumber : players[0].ActorNumber;
    Relay(work, client, code, content);
    if (draw.UnitType == 0)
        NewMatch(work, roomName, drawn, other, now);
    else
        NewMatch(work, roomName, other, drawn, now);
}

void RoomReferee::OwnTimeUp(Work& work, Table& table, RoomRules::ClientId client, int actor,
                            std::uint8_t code, const RoomRules::EventContent& content) {
    const std::optional<UnitType> side = SideOf(table, actor);
    if (!side) return Refuse(work, client, code, "notAPlayer", "the sender plays no side of this match");
    if (auto result = table.Match->OwnTimeUp(*side)) {
        Relay(work, client, code, content);
        Finish(work, table, *result, MatchRules::EndReasonName(result->Reason));
        return;
    }
    // Only the side to move can run out of time: anything else is a forged result.
    const MatchRules::Verdict verdict = table.Match->Refuse(*side, MatchRules::Refusal::NotYourTurn,
                                                            "only the side to move can run out of time");
    Refuse(work, client, code, MatchRules::RefusalName(verdict.Refused), verdict.Message);
    if (verdict.Ended) Finish(work, table, *verdict.Ended, MatchRules::EndReasonName(verdict.Ended->Reason));
}

void RoomReferee::Play(Work& work, Table& table, RoomRules::ClientId client, int actor,
                       const RoomRules::EventContent& content, Clock::time_point now, const ReadMove* read) {
    const std::optional<UnitType> side = SideOf(table, actor);
    if (!side) return Refuse(work, client, MOVE_CODE, "notAPlayer", "the sender plays no side of this match");
    const std::string* text = std::get_if<std::string>(&content);
    if (text && text->size() > _lobby.GetLimits().MaxEventText) return Relay(work, client, MOVE_CODE, content);

    const ReadMove own = read ? ReadMove{} : ReadMoveContent(content);
    const ReadMove& move = read ? *read : own;
    const MatchRules::Verdict verdict = move.Move ? table.Match->Play(*side, *move.Move, now)
                                                  : table.Match->Refuse(*side, MatchRules::Refusal::Unreadable, move.Error);

    if (verdict.Accepted()) {
        Relay(work, client, MOVE_CODE, content);
        TrackDeadline(table);
    } else {
        Refuse(work, client, MOVE_CODE, MatchRules::RefusalName(verdict.Refused), verdict.Message);
    }
    if (verdict.Ended) Finish(work, table, *verdict.Ended, MatchRules::EndReasonName(verdict.Ended->Reason));
}

// --- Matches --------------------------------------------------------------------------------

bool RoomReferee::NewMatch(Work& work, const std::string& roomName, int blackActor, int whiteActor,
                           Clock::time_point now) {
    const RoomRules::Properties* properties = _lobby.RoomProperties(roomName);
    const auto room = _lobby.Room(roomName);
    if (!properties || !room) return false;
    const std::string& variantId = properties->at(VARIANT_KEY);
    auto variant = std::find_if(_catalogue.Variants.begin(), _catalogue.Variants.end(),
                                [&](const ::Rule& rule) { return rule.Id() == variantId; });
    Table& table = _tables[roomName];
    if (!table.MatchId.empty()) _matches.erase(table.MatchId);
    if (table.DeadlineKey) _deadlines.erase({*table.DeadlineKey, roomName});
    table = Table{};
    table.Room = roomName;
    table.Variant = &*variant;
    table.Stake = _catalogue.Stakes.at(properties->at(STAKE_GROUP_KEY));
    table.MatchId = roomName + "/" + _runStamp + "/" + std::to_string(++_matchesMade);
    table.Actors[0] = blackActor;
    table.Actors[1] = whiteActor;
    for (const RoomRules::Participant& player : room->Players) {
        if (player.ActorNumber == blackActor) table.Accounts[0] = player.UserId;
        if (player.ActorNumber == whiteActor) table.Accounts[1] = player.UserId;
    }
    _matches[table.MatchId] = roomName;
    table.StartBy = now + _settings.StartWithin;
    TrackDeadline(table);
    work.Holds.push_back({table.MatchId, table.Accounts[0], table.Accounts[1], table.Stake, variantId});
    return true;
}

void RoomReferee::StartClock(Table& table, Clock::time_point now) {
    table.Match.emplace(*table.Variant, _settings, now);
    TrackDeadline(table);
}

// One clock per table: the start's limit until the match starts, then the turn's.
void RoomReferee::TrackDeadline(Table& table) {
    if (table.DeadlineKey) _deadlines.erase({*table.DeadlineKey, table.Room});
    table.DeadlineKey.reset();
    if (table.Result) return;
    if (table.Match && table.Match->Running())
        table.DeadlineKey = table.Match->Deadline();
    else if (!table.Match && table.StartBy)
        table.DeadlineKey = *table.StartBy;
    if (table.DeadlineKey) _deadlines.insert({*table.DeadlineKey, table.Room});
}

void RoomReferee::Finish(Work& work, Table& table, const MatchRules::Result& result, const std::string& reasonName) {
    if (table.Result) return;
    table.Result = result;
    table.ResultReason = reasonName;
    TrackDeadline(table);
    if (table.Holding == Hold::Held && !table.Settling) {
        table.Settling = true;
        work.Settlements.push_back(
            {table.MatchId, result.Winner ? table.Accounts[SideIndex(*result.Winner)] : std::string(), reasonName});
    }
    // Pending: the hold's outcome settles it; Refused: the result was told with the refusal.
}

void RoomReferee::TellResult(Work& work, Table& table, const CoinOutcome& outcome) {
    RoomRules::MatchResult notice;
    notice.MatchId = table.MatchId;
    if (table.Result && table.Result->Winner) {
        const int index = SideIndex(*table.Result->Winner);
        notice.Winner = table.Actors[index];
        notice.WinnerUserId = table.Accounts[index];
    }
    notice.Reason = table.ResultReason;
    notice.Detail = table.Result && !table.Result->Detail.empty() ? table.Result->Detail : outcome.Message;
    notice.CoinsMoved = outcome.Ok ? outcome.CoinsMoved : 0;
    notice.Balances = outcome.Balances;
    std::vector<RoomRules::ClientId> told;
    for (const auto& [client, actor] : _lobby.Seats(table.Room)) {
        Append(work.Deliveries, _lobby.Notify(client, notice));
        told.push_back(client);
    }
    for (RoomRules::ClientId leaver : table.Leavers)
        if (std::find(told.begin(), told.end(), leaver) == told.end())
            Append(work.Deliveries, _lobby.Notify(leaver, notice));
    table.Told = true;
}

Work RoomReferee::StakesHeld(const std::string& matchId, const CoinOutcome& outcome) {
    Work work;
    auto found = _matches.find(matchId);
    Table* table = found == _matches.end() ? nullptr : TableOf(found->second);
    if (!table || table->MatchId != matchId || table->Holding != Hold::Pending) return work;
    if (outcome.Ok) {
        table->Holding = Hold::Held;
        RoomRules::MatchStarted started;
        started.MatchId = matchId;
        started.BlackActor = table->Actors[0];
        started.WhiteActor = table->Actors[1];
        started.Stake = table->Stake;
        started.TurnMillis = _settings.TurnTime.count();
        started.GraceMillis = _settings.Grace.count();
        started.Balances = outcome.Balances;
        for (const auto& [client, actor] : _lobby.Seats(table->Room)) Append(work.Deliveries, _lobby.Notify(client, started));
        if (table->Result && !table->Settling) {
            table->Settling = true;
            const auto& winner = table->Result->Winner;
            work.Settlements.push_back({matchId, winner ? table->Accounts[SideIndex(*winner)] : std::string(),
                                        table->ResultReason});
        }
    } else {
        // A player who cannot pay: the match does not take place, whatever was played.
        table->Holding = Hold::Refused;
        table->Result = MatchRules::Result{std::nullopt, MatchRules::EndReason::NoMovesLeft, {}};
        table->ResultReason = "stakeRefused";
        TrackDeadline(*table);
        CoinOutcome none = outcome;
        none.CoinsMoved = 0;
        TellResult(work, *table, none);
    }
    Tidy(table->Room);
    return work;
}

Work RoomReferee::Settled(const std::string& matchId, const CoinOutcome& outcome) {
    Work work;
    auto found = _matches.find(matchId);
    Table* table = found == _matches.end() ? nullptr : TableOf(found->second);
    if (!table || table->MatchId != matchId || !table->Settling || table->Told) return work;
    TellResult(work, *table, outcome);
    Tidy(table->Room);
    return work;
}

// --- Leaving and the clocks -----------------------------------------------------------------

void RoomReferee::Forfeit(Work& work, const RoomRules::Seat& seat, MatchRules::EndReason reason,
                          std::optional<RoomRules::ClientId> leaver) {
    Table* table = TableOf(seat.Room);
    if (!table) return;
    if (const std::optional<UnitType> side = SideOf(*table, seat.ActorNumber)) {
        if (leaver) table->Leavers.push_back(*leaver);
        if (!table->Result && table->Match) {
            const MatchRules::Result result = table->Match->Forfeit(*side, reason).value_or(MatchRules::Result{});
            Finish(work, *table, result, MatchRules::EndReasonName(reason));
        } else if (!table->Result) {
            // Nothing was played yet: nobody wins, both halves go back.
            Finish(work, *table, {std::nullopt, reason, "a player left before the start"}, "notStarted");
        }
    }
    Tidy(seat.Room);
}

// A table goes with its room once its result has been told.
void RoomReferee::Tidy(const std::string& room) {
    Table* table = TableOf(room);
    if (!table || !table->Told || _lobby.RoomProperties(room)) return;
    _matches.erase(table->MatchId);
    if (table->DeadlineKey) _deadlines.erase({*table->DeadlineKey, room});
    _tables.erase(room);
}

Work RoomReferee::Leave(RoomRules::ClientId client) {
    Work work;
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    work.Deliveries = _lobby.Leave(client);
    if (seat) Forfeit(work, *seat, MatchRules::EndReason::Resigned, client);
    return work;
}

Work RoomReferee::Disconnect(RoomRules::ClientId client) {
    Work work;
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    work.Deliveries = _lobby.Disconnect(client);
    if (seat) Forfeit(work, *seat, MatchRules::EndReason::Resigned, std::nullopt);
    return work;
}

Work RoomReferee::Expire(Clock::time_point now) {
    Work work;
    std::vector<RoomRules::Seat> freed;
    work.Deliveries = _lobby.Expire(now, &freed);
    for (const RoomRules::Seat& seat : freed) Forfeit(work, seat, MatchRules::EndReason::OpponentLeft, std::nullopt);
    Work clocks = Tick(now);
    Append(work.Deliveries, std::move(clocks.Deliveries));
    work.Settlements.insert(work.Settlements.end(), clocks.Settlements.begin(), clocks.Settlements.end());
    return work;
}

Work RoomReferee::Tick(Clock::time_point now) {
    Work work;
    while (!_deadlines.empty() && _deadlines.begin()->first <= now) {
        const std::string room = _deadlines.begin()->second;
        _deadlines.erase(_deadlines.begin());
        Table* table = TableOf(room);
        if (!table) continue;
        table->DeadlineKey.reset();
        if (table->Result) continue;
        if (!table->Match) {
            if (table->StartBy && now >= *table->StartBy)
                Finish(work, *table, {std::nullopt, MatchRules::EndReason::TimeUp, "the match did not start in time"},
                       "notStarted");
            else
                TrackDeadline(*table);
            continue;
        }
        if (auto result = table->Match->CheckClock(now))
            Finish(work, *table, *result, MatchRules::EndReasonName(result->Reason));
        else
            TrackDeadline(*table);
    }
    return work;
}

std::optional<Clock::time_point> RoomReferee::NextDeadline() const {
    if (_deadlines.empty()) return std::nullopt;
    return _deadlines.begin()->first;
}

}  // namespace MatchReferee
