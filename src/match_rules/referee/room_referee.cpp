#include "match_rules/referee/room_referee.h"

#include <algorithm>

namespace MatchReferee {
namespace {

void Append(RoomRules::Deliveries& to, RoomRules::Deliveries&& more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

template <class T>
void Append(std::vector<T>& to, std::vector<T>&& more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

RoomRules::Deliveries CarryOut(RoomRules::Lobby& lobby, const std::string& room, std::vector<RoomStep>&& steps) {
    RoomRules::Deliveries out;
    for (RoomStep& step : steps) {
        switch (step.What) {
        case RoomStep::Kind::Relay:
            Append(out, lobby.RaiseEvent(step.Client, step.Code, step.Content));
            break;
        case RoomStep::Kind::Notify:
            Append(out, lobby.Notify(step.Client, std::move(step.Message)));
            break;
        case RoomStep::Kind::NotifyPlayers: {
            std::vector<RoomRules::ClientId> told;
            for (const auto& [client, actor] : lobby.Seats(room)) {
                Append(out, lobby.Notify(client, step.Message));
                told.push_back(client);
            }
            for (RoomRules::ClientId other : step.AlsoTell)
                if (std::find(told.begin(), told.end(), other) == told.end())
                    Append(out, lobby.Notify(other, step.Message));
            break;
        }
        case RoomStep::Kind::Leave:
            Append(out, lobby.Leave(step.Client));
            break;
        case RoomStep::Kind::Disconnect:
            Append(out, lobby.Disconnect(step.Client));
            break;
        }
    }
    return out;
}

std::optional<RoomFacts> FactsOf(const RoomRules::Lobby& lobby, const std::string& room) {
    std::optional<RoomRules::RoomState> state = lobby.Room(room);
    if (!state) return std::nullopt;
    return RoomFacts{state->MasterActorNumber, std::move(state->Players), std::move(state->CustomProperties)};
}

RoomReferee::RoomReferee(RoomRules::Lobby& lobby, Catalogue catalogue, MatchRules::Settings settings)
    : _lobby(lobby), _setup(std::move(catalogue), std::move(settings), lobby.GetLimits().MaxEventText) {}

bool RoomReferee::Refereed(const RoomRules::Properties& properties) const {
    return MatchReferee::Refereed(_setup.Matches, properties);
}

TableReferee* RoomReferee::TableOf(const std::string& room) {
    auto found = _tables.find(room);
    return found == _tables.end() ? nullptr : found->second.get();
}

const MatchRules::Match* RoomReferee::MatchIn(const std::string& room) const {
    auto found = _tables.find(room);
    return found == _tables.end() ? nullptr : found->second->Match();
}

std::size_t RoomReferee::TableCount() const {
    return static_cast<std::size_t>(
        std::count_if(_tables.begin(), _tables.end(), [](const auto& entry) { return entry.second->HasMatch(); }));
}

std::optional<MatchRules::Snapshot> RoomReferee::SnapshotOf(const std::string& room, Clock::time_point now) const {
    auto found = _tables.find(room);
    return found == _tables.end() ? std::nullopt : found->second->Snapshot(now);
}

void RoomReferee::Take(Work& work, TableReferee& table, TableWork&& done) {
    const std::string room = table.Room();
    Append(work.Deliveries, CarryOut(_lobby, room, std::move(done.Steps)));
    Append(work.Holds, std::move(done.Holds));
    Append(work.Settlements, std::move(done.Settlements));
    if (table.Idle() && !_lobby.RoomProperties(room)) _tables.erase(room);
}

Work RoomReferee::RaiseEvent(RoomRules::ClientId client, std::uint8_t code, const RoomRules::EventContent& content,
                             Clock::time_point now, const ReadMove* read) {
    Work work;
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    TableReferee* table = seat ? TableOf(seat->Room) : nullptr;
    // A room gets a table once it is seen refereed; until then its properties say.
    if (seat && !table) {
        const RoomRules::Properties* properties = _lobby.RoomProperties(seat->Room);
        if (properties && Refereed(*properties))
            table = _tables.emplace(seat->Room, std::make_unique<TableReferee>(_setup, seat->Room)).first->second.get();
    }
    if (!table) {
        work.Deliveries = _lobby.RaiseEvent(client, code, content);  // the room rules answer what is wrong
        return work;
    }
    const std::optional<RoomFacts> facts = code == MOVE_CODE ? std::nullopt : FactsOf(_lobby, seat->Room);
    Take(work, *table, table->RaiseEvent(client, seat->ActorNumber, code, content, now, facts ? &*facts : nullptr, read));
    return work;
}

Work RoomReferee::Leave(RoomRules::ClientId client) {
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    TableReferee* table = seat ? TableOf(seat->Room) : nullptr;
    if (!table) return Work(_lobby.Leave(client));
    Work work;
    Take(work, *table, table->Leave(client, seat->ActorNumber));
    return work;
}

Work RoomReferee::Disconnect(RoomRules::ClientId client) {
    const std::optional<RoomRules::Seat> seat = _lobby.SeatOf(client);
    TableReferee* table = seat ? TableOf(seat->Room) : nullptr;
    if (!table) return Work(_lobby.Disconnect(client));
    Work work;
    Take(work, *table, table->Disconnect(client, seat->ActorNumber));
    return work;
}

Work RoomReferee::Expire(Clock::time_point now) {
    Work work;
    std::vector<RoomRules::Seat> freed;
    work.Deliveries = _lobby.Expire(now, &freed);
    for (const RoomRules::Seat& seat : freed)
        if (TableReferee* table = TableOf(seat.Room)) Take(work, *table, table->SeatExpired(seat.ActorNumber));
    Work clocks = Tick(now);
    Append(work.Deliveries, std::move(clocks.Deliveries));
    Append(work.Settlements, std::move(clocks.Settlements));
    return work;
}

Work RoomReferee::Tick(Clock::time_point now) {
    Work work;
    std::vector<TableReferee*> due;
    for (auto& [room, table] : _tables)
        if (auto deadline = table->Deadline(); deadline && *deadline <= now) due.push_back(table.get());
    for (TableReferee* table : due) Take(work, *table, table->Tick(now));
    return work;
}

std::optional<Clock::time_point> RoomReferee::NextDeadline() const {
    std::optional<Clock::time_point> next;
    for (const auto& [room, table] : _tables)
        if (auto deadline = table->Deadline(); deadline && (!next || *deadline < *next)) next = deadline;
    return next;
}

Work RoomReferee::StakesHeld(const std::string& matchId, const CoinOutcome& outcome) {
    Work work;
    for (auto& [room, table] : _tables)
        if (table->MatchId() == matchId) {
            Take(work, *table, table->StakesHeld(matchId, outcome));
            break;
        }
    return work;
}

Work RoomReferee::Settled(const std::string& matchId, const CoinOutcome& outcome) {
    Work work;
    for (auto& [room, table] : _tables)
        if (table->MatchId() == matchId) {
            Take(work, *table, table->Settled(matchId, outcome));
            break;
        }
    return work;
}

}  // namespace MatchReferee
