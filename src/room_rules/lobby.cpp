/*
 * Keeps clients and rooms in memory and turns each request into the notices to send, returned to
 * the caller as Deliveries; nothing here does network I/O, takes a lock or reads the clock.
 * _clients and _rooms own the records, while _byUser, _resumeTokens, _inLobby, _listed and the
 * seats refer to them by id or pointer, so whatever removes or renumbers a client must update them
 * all. Requests check first, then change state through Enter, RemoveFromRoom and EnterLobby, which
 * report through Send. Send numbers and keeps notices, so that a client lost through Drop can
 * catch up in Resume until Expire removes it.
 */
#include "room_rules/lobby.h"

#include <algorithm>
#include <random>

namespace RoomRules {
namespace {

// Resume tokens and room names chosen by the service must not be guessable: an invisible
// room is joined by its name alone, and a token takes over a seat.
std::string RandomHex(std::size_t bytes) {
    // Each byte becomes two lowercase digits, high half first: 0xa7 gives "a7". RandomHex(16) is
    // therefore 32 characters long and RandomHex(8) is 16.
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device device;
    std::string text;
    text.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xffu;
        text += digits[value >> 4];
        text += digits[value & 0xfu];
    }
    return text;
}

// True when `have` holds each expected key with exactly the same value. Extra keys in `have` do
// not matter, and an empty `expected` matches whatever room it is tried on.
bool Matches(const Properties& have, const Properties& expected) {
    for (const auto& [key, value] : expected) {
        auto found = have.find(key);
        if (found == have.end() || found->second != value) return false;
    }
    return true;
}

}  // namespace

const char* ErrorName(Error error) {
    switch (error) {
    case Error::None: return "None";
    case Error::NoRandomMatchFound: return "NoRandomMatchFound";
    case Error::RoomFull: return "RoomFull";
    case Error::RoomClosed: return "RoomClosed";
    case Error::RoomNotFound: return "RoomNotFound";
    case Error::RoomNameTaken: return "RoomNameTaken";
    case Error::InvalidOperation: return "InvalidOperation";
    case Error::InvalidArgument: return "InvalidArgument";
    }
    // Reached only by a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new enumerator is not given a name here.
    return "Unknown";
}

const char* OperationName(Operation operation) {
    switch (operation) {
    case Operation::JoinRandom: return "joinRandom";
    case Operation::Create: return "create";
    case Operation::Join: return "join";
    case Operation::Leave: return "leave";
    case Operation::SetOpen: return "setOpen";
    case Operation::SetProperties: return "setProperties";
    case Operation::RaiseEvent: return "raiseEvent";
    }
    return "unknown";
}

// One room, owned by _rooms. Clients and _listed hold plain pointers to it, so both must let go
// before it is destroyed; RemoveFromRoom does this when the last seat empties.
struct Lobby::RoomData {
    std::string Name;
    RoomOptions Options;
    // The key of the room in _listed, taken from a counter when the room is made or adopted. A
    // later room that reuses the name gets another Order, so the two are not confused.
    std::uint64_t Order = 0;
    std::vector<std::pair<ClientId, int>> Seats;  // client, actor number; in order of entering
    // Grows with each entry and is not lowered when someone leaves, so a participant who leaves
    // and returns gets a new number.
    int NextActor = 1;
    // The actor number of the master, not a client id, so it survives a change of connection. 0
    // means nobody has entered yet, and Enter then gives the role to the newcomer.
    int Master = 0;

    bool Full() const {
        // MaxPlayers 0 means no limit. Seats of dropped clients still count until they expire, so
        // a place is held for someone who may resume.
        return Options.MaxPlayers > 0 && static_cast<int>(Seats.size()) >= Options.MaxPlayers;
    }
};

namespace {

// The latest notices of a client, oldest first, in a ring that grows only as far as it is
// asked to: an empty deque already holds a block of its own, and most clients are idle.
class KeptNotices {
public:
    bool empty() const { return _count == 0; }
    std::size_t size() const { return _count; }
    // Index 0 is the oldest notice. With a ring of 4 and _head 3, index 2 is slot (3 + 2) % 4 = 1.
    // The ring must not be empty, as the remainder by zero is undefined.
    Delivery& operator[](std::size_t i) { return _ring[(_head + i) % _ring.size()]; }
    Delivery& front() { return (*this)[0]; }
    // limit: how many the caller keeps at most, so the ring need not grow past it.
    void push_back(Delivery delivery, std::size_t limit) {
        // The ring is full, so the notices move to a larger one in order, with the oldest back at
        // slot 0. With a limit of 5 the size goes 1, 2, 4, 5: doubling stops at the limit, and
        // _count + 1 guarantees room for the new notice even if the limit is smaller.
        if (_count == _ring.size()) {
            std::vector<Delivery> grown;
            grown.reserve(std::max(_count + 1, std::min(2 * _count, limit)));  // an idle client keeps one
            for (std::size_t i = 0; i < _count; ++i) grown.push_back(std::move((*this)[i]));
            // Slots are reached by index, so the spare capacity has to become real, empty
            // elements. The ring size used in the remainder is then the whole allocation.
            grown.resize(grown.capacity());
            _ring = std::move(grown);
            _head = 0;
        }
        (*this)[_count++] = std::move(delivery);
    }
    void pop_front() {
        // Overwriting the slot frees the notice's strings and lists now, not when the ring comes
        // round to it again. Must not be called when empty.
        front() = Delivery{};
        _head = (_head + 1) % _ring.size();
        --_count;
    }

private:
    std::vector<Delivery> _ring;
    std::size_t _head = 0;
    std::size_t _count = 0;
};

}  // namespace

// What is known of one client, owned by _clients under its connection id. The record outlives a
// dropped connection: Resume and TakeOver move it to a new id with its seat intact.
struct Lobby::Client {
    ClientId Id = 0;
    // Copied into the notices other players get. Its ActorNumber is 0 outside a room here, and
    // Enter sets it before it announces the player.
    Participant Self;
    // Not owned. Null while the client has no seat in a room held here; RemoveFromRoom clears it
    // before the room can be destroyed.
    RoomData* Room = nullptr;
    bool Live = true;
    bool Elsewhere = false;  // seated in a room another server holds
    // Read only while Live is false: from this moment on Resume refuses the client and Expire
    // removes it.
    Clock::time_point Deadline{};
    std::string ResumeToken;
    // The number the next kept notice gets. It starts at 1 because 0 marks a delivery without a
    // number.
    std::uint64_t NextSequence = 1;
    KeptNotices Kept;  // the latest sequenced notices, for a resumption
    bool LostNotices = false;   // the backlog overflowed while dropped
    // Counted by NoteRequest and told to the client in Resumed, so it can work out which of its
    // requests arrived before the connection broke.
    std::uint64_t RequestsReceived = 0;
    std::uint64_t SentThrough = 0;  // with TrackWrites: the notices that have gone out
    bool Adopted = false;  // kept for a client of another node, whose numbering is not known
};

Lobby::Lobby(Limits limits) : _limits(limits) {}
// Defined here, where RoomData and Client are complete types; a unique_ptr cannot destroy a type
// that is only declared.
Lobby::~Lobby() = default;

Lobby::Client* Lobby::Find(ClientId client) {
    auto found = _clients.find(client);
    return found == _clients.end() ? nullptr : found->second.get();
}

bool Lobby::Knows(ClientId client) const {
    return _clients.count(client) > 0;
}

void Lobby::NoteRequest(ClientId id) {
    if (Client* client = Find(id)) ++client->RequestsReceived;
}

// Empty for an unknown client.
std::string Lobby::ResumeTokenOf(ClientId id) const {
    auto found = _clients.find(id);
    return found == _clients.end() ? std::string() : found->second->ResumeToken;
}

std::uint64_t Lobby::RequestsOf(ClientId id) const {
    auto found = _clients.find(id);
    return found == _clients.end() ? 0 : found->second->RequestsReceived;
}

// The client a token stands for, live or dropped. The token stays in the table through Drop and
// goes when the client is removed or taken over.
std::optional<ClientId> Lobby::HolderOf(const std::string& resumeToken) const {
    auto found = _resumeTokens.find(resumeToken);
    if (found == _resumeTokens.end()) return std::nullopt;
    return found->second;
}

void Lobby::Confirm(ClientId id, std::uint64_t sentThrough) {
    Client* client = Find(id);
    // Confirmations may arrive late or out of order: SentThrough only moves forward here, and
    // those for a dropped client are ignored.
    if (!client || !client->Live || sentThrough <= client->SentThrough) return;
    // Capped at the last number given out. A larger value would make the unsigned subtraction in
    // KeepFor wrap round to a huge count.
    client->SentThrough = std::min(sentThrough, client->NextSequence - 1);
    const std::size_t keep = KeepFor(*client);
    while (client->Kept.size() > keep) client->Kept.pop_front();
}

// A live client keeps the last ReplayKept notices that went out (they may be lost on the way
// when the connection drops) and every one not yet out; a dropped one up to BacklogKept.
std::size_t Lobby::KeepFor(const Client& client) const {
    if (!client.Live) return std::max<std::size_t>(1, _limits.BacklogKept);
    std::size_t keep = _limits.ReplayKept;
    // With ReplayKept 8, NextSequence 21 and SentThrough 15, notices 16 to 20 are not yet out, so
    // 8 + 5 = 13 are kept.
    if (_limits.TrackWrites) keep += client.NextSequence - 1 - client.SentThrough;
    // The larger of the two limits caps a connection that stops writing. The floor of 1 matters to
    // Send, whose loop would otherwise go on popping from an empty ring.
    return std::max<std::size_t>(1, std::min(keep, std::max(_limits.ReplayKept, _limits.BacklogKept)));
}

// The path for notices a client must not miss. Each takes a number even when the client is
// dropped; it is then only kept, and Resume sends it later.
void Lobby::Send(Deliveries& out, Client& to, Notice notice) {
    Delivery delivery{to.Id, to.NextSequence++, std::move(notice)};
    // Asked after NextSequence has moved on, so the notice being sent is already counted among
    // those not yet out.
    const std::size_t keep = KeepFor(to);
    // The oldest goes first, so that the ring never needs room for one more than it keeps.
    while (to.Kept.size() >= keep) {
        to.Kept.pop_front();
        if (!to.Live) to.LostNotices = true;
    }
    // Stored as a copy before the next line moves the original into the output.
    to.Kept.push_back(delivery, keep);
    if (to.Live) out.push_back(std::move(delivery));
}

// For messages that are outdated by the time of a replay, such as lobby lists. They carry number
// 0, are not kept, and vanish if the client is dropped; Resume sends a fresh list instead.
void Lobby::SendUnsequenced(Deliveries& out, Client& to, Notice notice) {
    if (to.Live) out.push_back(Delivery{to.Id, 0, std::move(notice)});
}

void Lobby::Fail(Deliveries& out, Client& client, Operation which, Error code,
                 std::string message) {
    Send(out, client, OperationFailed{which, code, std::move(message)});
}

// The condition for the lobby list and for JoinRandom. An open but invisible room can still be
// entered through Join by its name.
bool Lobby::Listed(const RoomData& room) {
    return room.Options.IsOpen && room.Options.IsVisible;
}

LobbyRoom Lobby::ListingOf(const RoomData& room) {
    LobbyRoom listing;
    listing.Name = room.Name;
    listing.PlayerCount = static_cast<int>(room.Seats.size());
    listing.MaxPlayers = room.Options.MaxPlayers;
    // The lobby sees only the properties the room names in LobbyProperties. A named key the room
    // does not have is left out, and shows up once it is set.
    for (const std::string& key : room.Options.LobbyProperties) {
        auto found = room.Options.CustomProperties.find(key);
        if (found != room.Options.CustomProperties.end()) listing.CustomProperties.insert(*found);
    }
    return listing;
}

// Leaves Players empty. Callers fill it from the seats, because the participants are stored with
// the clients and not in the room.
RoomState Lobby::StateOf(const RoomData& room) {
    RoomState state;
    state.Name = room.Name;
    state.MaxPlayers = room.Options.MaxPlayers;
    state.IsOpen = room.Options.IsOpen;
    state.IsVisible = room.Options.IsVisible;
    state.CustomProperties = room.Options.CustomProperties;
    state.MasterActorNumber = room.Master;
    return state;
}

std::optional<RoomState> Lobby::Room(const std::string& name) const {
    auto found = _rooms.find(name);
    if (found == _rooms.end()) return std::nullopt;
    RoomState state = StateOf(*found->second);
    // Relies on each seat having a record in _clients; at() throws if a client was removed without
    // giving up its seat.
    for (const auto& [id, actor] : found->second->Seats) state.Players.push_back(_clients.at(id)->Self);
    return state;
}

// Tells the lobby how one room now looks (or that it is gone from the list).
void Lobby::LobbyChanged(Deliveries& out, RoomData& room) {
    // A room being destroyed has already left _rooms, so it counts as gone here although its flags
    // still say open and visible. Its pointer then leaves _listed while the room is still alive.
    const bool listed = Listed(room) && _rooms.count(room.Name) > 0;
    const bool wasListed = _listed.count(room.Order) > 0;
    // Changes inside a closed or invisible room are not the lobby's business, unless it was listed
    // until now and has to be withdrawn.
    if (!listed && !wasListed) return;
    if (listed)
        _listed[room.Order] = &room;
    else
        _listed.erase(room.Order);
    if (_limits.BatchLobbyUpdates) {
        // Only noted here. FlushLobbyUpdates compares whole lists later, so a player who enters
        // and leaves between two flushes causes no message.
        _windowDirty = true;
        return;
    }
    RoomListUpdate update;
    if (listed)
        update.Changed.push_back(ListingOf(room));
    else
        update.Removed.push_back(room.Name);
    // _inLobby holds live clients without a seat. Whatever removes a client must take it out here
    // too, or at() throws.
    for (ClientId id : _inLobby) SendUnsequenced(out, *_clients.at(id), update);
}

// Compares all that ListingOf fills in, so a new field in LobbyRoom must be added here or its
// changes will not reach the lobby.
static bool SameListing(const LobbyRoom& a, const LobbyRoom& b) {
    return a.Name == b.Name && a.PlayerCount == b.PlayerCount && a.MaxPlayers == b.MaxPlayers &&
           a.CustomProperties == b.CustomProperties;
}

std::vector<LobbyRoom> Lobby::ListedRooms() const {
    std::vector<LobbyRoom> rooms;
    for (const auto& [order, room] : _listed) {
        if (rooms.size() >= _limits.MaxListedRooms) break;
        rooms.push_back(ListingOf(*room));
    }
    return rooms;
}

// Sends the difference between the list last sent and the current one, or the one passed as
// `shown`, which is compared even if nothing is marked as changed. The result is one message with
// its recipients, not a copy per client.
LobbyBroadcast Lobby::FlushLobbyUpdates(const std::vector<LobbyRoom>* shown) {
    LobbyBroadcast broadcast;
    if (!_windowDirty && !shown) return broadcast;
    _windowDirty = false;
    std::vector<LobbyRoom> window = shown ? *shown : ListedRooms();
    if (window.size() > _limits.MaxListedRooms) window.resize(_limits.MaxListedRooms);
    RoomListUpdate update;
    // Starts with the rooms of the last list, and each one found again is struck out; what remains
    // has gone. From {A, B} to {B with one more player, C}, Changed is B and C, and Removed is A.
    std::map<std::string, const LobbyRoom*> before;
    for (const LobbyRoom& room : _window) before[room.Name] = &room;
    for (const LobbyRoom& room : window) {
        auto found = before.find(room.Name);
        if (found == before.end() || !SameListing(*found->second, room)) update.Changed.push_back(room);
        if (found != before.end()) before.erase(found);
    }
    for (const auto& [name, room] : before) update.Removed.push_back(name);
    // Replaced only now, because `before` points into the old list while the two are compared.
    _window = std::move(window);
    // An empty message with no recipients tells the caller there is nothing to send.
    if (update.Changed.empty() && update.Removed.empty()) return broadcast;
    broadcast.Message = std::move(update);
    broadcast.To.assign(_inLobby.begin(), _inLobby.end());
    return broadcast;
}

void Lobby::SendRoomList(Deliveries& out, Client& client) {
    RoomList list;
    if (_limits.BatchLobbyUpdates) {
        // The list the lobby last heard of: the next flush's changes start from it.
        list.Rooms = _window;
    } else {
        list.Rooms.reserve(_listed.size());
        for (const auto& [order, room] : _listed) list.Rooms.push_back(ListingOf(*room));
    }
    SendUnsequenced(out, client, std::move(list));
}

// Also called for dropped clients. JoinedLobby is then kept for replay, but the client stays out
// of _inLobby until Resume puts it back.
void Lobby::EnterLobby(Deliveries& out, Client& client) {
    if (client.Live) _inLobby.insert(client.Id);
    Send(out, client, JoinedLobby{});
    SendRoomList(out, client);
}

std::optional<ClientId> Lobby::ClientOf(const std::string& userId) const {
    auto found = _byUser.find(userId);
    if (found == _byUser.end()) return std::nullopt;
    return found->second;
}

std::string Lobby::UserOf(ClientId id) const {
    auto found = _clients.find(id);
    return found == _clients.end() ? std::string() : found->second->Self.UserId;
}

std::optional<Participant> Lobby::ParticipantOf(ClientId id) const {
    auto found = _clients.find(id);
    if (found == _clients.end()) return std::nullopt;
    return found->second->Self;
}

// Adds a client, or, with OneClientPerAccount, hands an existing client of the same user to the
// new connection. An id already in use gives no deliveries and changes nothing.
Deliveries Lobby::Connect(ClientId id, const std::string& userId, const std::string& nickName,
                          const Properties& properties) {
    Deliveries out;
    if (_clients.count(id)) return out;
    if (_limits.OneClientPerAccount) {
        if (auto held = ClientOf(userId)) {
            // The old id leaves each table before TakeOver enters the new one. The seat is only
            // renumbered, so the other players see neither a departure nor an entry.
            std::unique_ptr<Client> record = std::move(_clients[*held]);
            _clients.erase(*held);
            _inLobby.erase(*held);
            _resumeTokens.erase(record->ResumeToken);
            ForgetUser(userId, *held);
            if (record->Room)
                for (auto& seat : record->Room->Seats)
                    if (seat.first == *held) seat.first = id;
            return TakeOver(id, std::move(record), properties);
        }
    }
    auto client = std::make_unique<Client>();
    client->Id = id;
    client->Self.UserId = userId;
    client->Self.NickName = nickName.substr(0, _limits.MaxNameLength);
    // CheckProperties returns a problem, so no value means they are fine. Bad properties are left
    // out and do not stop the connection.
    if (!CheckProperties(properties)) client->Self.CustomProperties = properties;
    do client->ResumeToken = RandomHex(16);
    while (_resumeTokens.count(client->ResumeToken));
    _resumeTokens[client->ResumeToken] = id;
    _byUser.emplace(userId, id);
    // Taken before the record moves into the table. The object itself stays where it is, so the
    // reference remains good.
    Client& added = *client;
    _clients[id] = std::move(client);
    SendUnsequenced(out, added, Welcome{userId, added.ResumeToken});
    EnterLobby(out, added);
    return out;
}

// The record of a replaced client under its new id: a new session of the same participant.
Deliveries Lobby::TakeOver(ClientId id, std::unique_ptr<Client> record, const Properties& properties) {
    Deliveries out;
    record->Id = id;
    record->Live = true;
    // A new session counts from 1, so the old backlog is thrown away with its numbers. The new
    // client gets a full picture below instead of a replay.
    record->NextSequence = 1;
    record->Kept = KeptNotices();
    record->LostNotices = false;
    record->RequestsReceived = 0;
    record->SentThrough = 0;
    record->Elsewhere = false;  // a seat on another server is the caller's to hand over
    // The old token was erased by Connect, so the replaced connection cannot resume and take the
    // seat back.
    do record->ResumeToken = RandomHex(16);
    while (_resumeTokens.count(record->ResumeToken));
    _resumeTokens[record->ResumeToken] = id;
    _byUser.emplace(record->Self.UserId, id);
    Client& client = *record;
    _clients[id] = std::move(record);
    SendUnsequenced(out, client, Welcome{client.Self.UserId, client.ResumeToken});
    // A seated participant goes straight back to the room with its old actor number and
    // properties. The properties passed in are used only when there is no seat.
    if (client.Room) {
        JoinedRoom joined;
        joined.Room = StateOf(*client.Room);
        for (const auto& [seat, actor] : client.Room->Seats) joined.Room.Players.push_back(_clients.at(seat)->Self);
        joined.ActorNumber = client.Self.ActorNumber;
        Send(out, client, std::move(joined));
    } else {
        if (!CheckProperties(properties)) client.Self.CustomProperties = properties;
        EnterLobby(out, client);
    }
    return out;
}

void Lobby::RemoveClient(Deliveries& out, ClientId id) {
    Client* client = Find(id);
    if (!client) return;
    // The seat goes first: leaving the room needs the record, and the other players' notices look
    // up the remaining seats. The record itself is erased last, as the lines between still read
    // its token and user.
    if (client->Room) RemoveFromRoom(out, *client, false);
    _inLobby.erase(id);
    _resumeTokens.erase(client->ResumeToken);
    ForgetUser(client->Self.UserId, id);
    _clients.erase(id);
}

// Removes just this connection's entry. A user may have several connections, and erasing by key
// would make the others look offline.
void Lobby::ForgetUser(const std::string& userId, ClientId id) {
    auto [first, last] = _byUser.equal_range(userId);
    for (auto it = first; it != last; ++it) {
        if (it->second == id) {
            _byUser.erase(it);
            return;
        }
    }
}

Deliveries Lobby::Disconnect(ClientId id) {
    Deliveries out;
    RemoveClient(out, id);
    return out;
}

// The connection is lost but the client stays, seat included, and the other players are told
// nothing yet. A second call does not extend the deadline.
Deliveries Lobby::Drop(ClientId id, Clock::time_point now) {
    Deliveries out;
    Client* client = Find(id);
    if (!client || !client->Live) return out;
    client->Live = false;
    client->Deadline = now + _limits.ResumeWindow;
    _inLobby.erase(id);
    return out;
}

// Continues a session on a new connection id. No value means refused, in which case the caller has
// to connect afresh. On success come Resumed, then the missed notices in order, then the room list
// if the client is in the lobby.
std::optional<Deliveries> Lobby::Resume(ClientId id, const std::string& userId,
                                        const std::string& resumeToken,
                                        std::uint64_t lastSequence, Clock::time_point now) {
    auto token = _resumeTokens.find(resumeToken);
    if (token == _resumeTokens.end() || _clients.count(id)) return std::nullopt;
    Client* old = Find(token->second);
    // The token alone is not enough; it must belong to the same user.
    if (!old || old->Self.UserId != userId) return std::nullopt;
    // A connection that the service still thinks is live is replaced: its socket is dead
    // even if the close has not reached the service yet.
    if (!old->Live) {
        if (now >= old->Deadline || old->LostNotices) return std::nullopt;
    }
    if (old->Adopted) {
        // Nothing was numbered here yet: the client's own count goes on.
        old->Adopted = false;
        old->NextSequence = lastSequence + 1;
    }
    // The client claims a notice that was not yet numbered here, so the two sides do not share a
    // history.
    if (lastSequence >= old->NextSequence) return std::nullopt;
    // The replay must have no gap. If the client saw up to 7 and NextSequence is 12, it needs 8 to
    // 11, so the oldest kept notice must be 8 or earlier. If it saw up to 11, nothing is missing
    // and an empty ring will do.
    if (lastSequence + 1 < old->NextSequence &&
        (old->Kept.empty() || old->Kept.front().Sequence > lastSequence + 1))
        return std::nullopt;

    // Move the record to the new connection id and seat.
    std::unique_ptr<Client> record = std::move(_clients[old->Id]);
    _clients.erase(old->Id);
    _inLobby.erase(record->Id);
    const ClientId oldId = record->Id;
    record->Id = id;
    record->Live = true;
    if (record->Room)
        for (auto& seat : record->Room->Seats)
            if (seat.first == oldId) seat.first = id;
    // The token itself does not change, so the client can use it again after the next break.
    token->second = id;
    ForgetUser(record->Self.UserId, oldId);
    _byUser.emplace(record->Self.UserId, id);
    Client& client = *record;
    _clients[id] = std::move(record);

    Deliveries out;
    SendUnsequenced(out, client, Resumed{lastSequence, client.RequestsReceived});
    for (std::size_t i = 0; i < client.Kept.size(); ++i) {
        Delivery& kept = client.Kept[i];
        // Kept notices still carry the old connection id and would otherwise go to a connection
        // that no longer exists.
        kept.To = id;
        if (kept.Sequence > lastSequence) out.push_back(kept);
    }
    client.SentThrough = lastSequence;  // what was replayed has yet to go out again
    while (client.Kept.size() > KeepFor(client)) client.Kept.pop_front();
    // Lobby updates are not kept, so the whole list is sent again. A client seated here or on
    // another server does not get it.
    if (!client.Room && !client.Elsewhere) {
        _inLobby.insert(id);
        SendRoomList(out, client);
    }
    return out;
}

Deliveries Lobby::Expire(Clock::time_point now, std::vector<Seat>* freed) {
    Deliveries out;
    std::vector<ClientId> gone;
    // Ids are collected first, since RemoveClient erases from the table being walked. A client
    // whose backlog overflowed goes before its deadline, because Resume would refuse it anyway.
    for (const auto& [id, client] : _clients)
        if (!client->Live && (now >= client->Deadline || client->LostNotices)) gone.push_back(id);
    std::sort(gone.begin(), gone.end());  // the table has no order of its own
    for (ClientId id : gone) {
        if (freed)
            if (auto seat = SeatOf(id)) freed->push_back(std::move(*seat));
        RemoveClient(out, id);
    }
    return out;
}

Deliveries Lobby::PlacedElsewhere(ClientId id, bool inRoom) {
    Deliveries out;
    Client* client = Find(id);
    // Repeating the same state does nothing, so the client does not get JoinedLobby twice. A seat
    // in a room held here takes precedence.
    if (!client || client->Room || client->Elsewhere == inRoom) return out;
    client->Elsewhere = inRoom;
    if (inRoom)
        _inLobby.erase(id);
    else
        EnterLobby(out, *client);
    return out;
}

Deliveries Lobby::Notify(ClientId id, Notice notice) {
    Deliveries out;
    if (Client* client = Find(id)) Send(out, *client, std::move(notice));
    return out;
}

std::optional<Seat> Lobby::SeatOf(ClientId id) const {
    auto found = _clients.find(id);
    if (found == _clients.end() || !found->second->Room) return std::nullopt;
    return Seat{found->second->Room->Name, found->second->Self.ActorNumber};
}

std::vector<std::pair<ClientId, int>> Lobby::Seats(const std::string& room) const {
    auto found = _rooms.find(room);
    if (found == _rooms.end()) return {};
    return found->second->Seats;
}

// Null if there is no such room. The pointer is into the room itself, so it must not be kept past
// the room's end.
const Properties* Lobby::RoomProperties(const std::string& room) const {
    auto found = _rooms.find(room);
    return found == _rooms.end() ? nullptr : &found->second->Options.CustomProperties;
}

// Returns the problem as text, or nothing if all is well. Values may be empty, since SetProperties
// takes an empty value as a request to remove the key.
std::optional<std::string> Lobby::CheckProperties(const Properties& properties) const {
    if (properties.size() > _limits.MaxProperties) return "too many properties";
    for (const auto& [key, value] : properties) {
        if (key.empty() || key.size() > _limits.MaxKeyLength) return "a property key is empty or too long";
        if (value.size() > _limits.MaxValueLength) return "a property value is too long";
    }
    return std::nullopt;
}

Deliveries Lobby::SetProperties(ClientId id, const Properties& properties) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    // Worked out on a copy, so a refused request leaves the stored properties untouched.
    Properties merged = client->Self.CustomProperties;
    for (const auto& [key, value] : properties) {
        if (value.empty())
            merged.erase(key);
        else
            merged[key] = value;
    }
    std::optional<std::string> problem = CheckProperties(properties);
    // The request and the result are both checked: with a limit of 10, a client that has 9 may
    // send 2 new keys, which is fine as a request but makes 11.
    if (!problem && merged.size() > _limits.MaxProperties) problem = "too many properties";
    if (problem) {
        Fail(out, *client, Operation::SetProperties, Error::InvalidArgument, *problem);
        return out;
    }
    client->Self.CustomProperties = std::move(merged);
    if (!client->Room) {
        // Outside a room only the client itself is told, with 0 as the actor number.
        Send(out, *client, PropertiesChanged{0, properties});
        return out;
    }
    // Everyone in the room is told, the sender included. The notice holds the request and not the
    // merged result, so receivers must also read an empty value as a removal.
    for (const auto& [seat, actor] : client->Room->Seats)
        Send(out, *_clients.at(seat), PropertiesChanged{client->Self.ActorNumber, properties});
    return out;
}

// Gives the client a seat. Callers have already checked that it has none and that the room may be
// entered; nothing is checked again here.
void Lobby::Enter(Deliveries& out, Client& client, RoomData& room, bool created) {
    _inLobby.erase(client.Id);
    const int actor = room.NextActor++;
    client.Room = &room;
    client.Self.ActorNumber = actor;
    // Sent before the newcomer gets its seat, so it does not hear of its own arrival. It gets
    // JoinedRoom instead, whose player list is built after the seat is added and so includes
    // itself.
    for (const auto& [seat, seatActor] : room.Seats) Send(out, *_clients.at(seat), PlayerEntered{client.Self});
    room.Seats.emplace_back(client.Id, actor);
    if (room.Master == 0) room.Master = actor;
    JoinedRoom joined;
    joined.Room = StateOf(room);
    for (const auto& [seat, seatActor] : room.Seats) joined.Room.Players.push_back(_clients.at(seat)->Self);
    joined.ActorNumber = actor;
    joined.Created = created;
    Send(out, client, std::move(joined));
    LobbyChanged(out, room);
}

// Takes away the seat, and the room too if it was the last one. tellClient is false when the
// client is being removed altogether. Entering the lobby afterwards is left to the caller.
void Lobby::RemoveFromRoom(Deliveries& out, Client& client, bool tellClient) {
    RoomData& room = *client.Room;
    const int actor = client.Self.ActorNumber;
    // Done before any notice goes out, so the one who leaves is not among those told of it.
    room.Seats.erase(std::remove_if(room.Seats.begin(), room.Seats.end(),
                                    [&](const auto& seat) { return seat.first == client.Id; }),
                     room.Seats.end());
    client.Room = nullptr;
    client.Self.ActorNumber = 0;
    if (tellClient) Send(out, client, LeftRoom{});
    if (room.Seats.empty()) {
        const std::string name = room.Name;
        // Ownership is taken out of _rooms first, so that LobbyChanged finds the name gone and
        // withdraws the room while the object still exists. It is destroyed on return.
        auto owned = std::move(_rooms[name]);
        _rooms.erase(name);
        LobbyChanged(out, *owned);
        return;
    }
    for (const auto& [seat, seatActor] : room.Seats) Send(out, *_clients.at(seat), PlayerLeft{actor});
    // The master role passes to the participant who entered next.
    if (room.Master == actor) {
        // Seats are in order of entering: with actors 1, 2 and 3 and master 1 leaving, 2 takes
        // over. Each player gets PlayerLeft before MasterSwitched.
        room.Master = room.Seats.front().second;
        for (const auto& [seat, seatActor] : room.Seats)
            Send(out, *_clients.at(seat), MasterSwitched{room.Master});
    }
    LobbyChanged(out, room);
}

Deliveries Lobby::JoinRandom(ClientId id, const Properties& expected, int expectedMaxPlayers,
                             const RoomOptions* createIfNone) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    if (client->Room) {
        Fail(out, *client, Operation::JoinRandom, Error::InvalidOperation, "already in a room");
        return out;
    }
    // Only listed rooms are tried, so closed and invisible ones are passed over without a test.
    // The first that fits is taken.
    for (const auto& [order, room] : _listed) {
        if (room->Full()) continue;
        // 0 asks for no particular size. Otherwise the limit must be equal, not just large enough.
        if (expectedMaxPlayers > 0 && room->Options.MaxPlayers != expectedMaxPlayers) continue;
        if (!Matches(room->Options.CustomProperties, expected)) continue;
        Enter(out, *client, *room, false);
        // Must return at once: Enter updates _listed, the container this loop is walking.
        return out;
    }
    // The empty name makes Create choose one. If the options are bad, the failure is reported as a
    // Create failure, not a JoinRandom one.
    if (createIfNone) return Create(id, "", *createIfNone);
    Fail(out, *client, Operation::JoinRandom, Error::NoRandomMatchFound,
         "no open room matches the expected properties");
    return out;
}

std::string Lobby::NewRoomName() {
    std::string name;
    do name = "room-" + RandomHex(8);
    while (_rooms.count(name));
    return name;
}

// Makes a room and seats the client in it as master. All checks come before the first change, so a
// refusal leaves no room behind.
Deliveries Lobby::Create(ClientId id, const std::string& roomName, const RoomOptions& options) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    if (client->Room) {
        Fail(out, *client, Operation::Create, Error::InvalidOperation, "already in a room");
        return out;
    }
    if (options.MaxPlayers < 0 || options.MaxPlayers > _limits.MaxPlayersPerRoom) {
        Fail(out, *client, Operation::Create, Error::InvalidArgument,
             "maxPlayers must be 0 to " + std::to_string(_limits.MaxPlayersPerRoom));
        return out;
    }
    if (roomName.size() > _limits.MaxNameLength) {
        Fail(out, *client, Operation::Create, Error::InvalidArgument, "the room name is too long");
        return out;
    }
    if (auto problem = CheckProperties(options.CustomProperties)) {
        Fail(out, *client, Operation::Create, Error::InvalidArgument, *problem);
        return out;
    }
    if (options.LobbyProperties.size() > _limits.MaxProperties) {
        Fail(out, *client, Operation::Create, Error::InvalidArgument, "too many lobby properties");
        return out;
    }
    if (!roomName.empty() && !options.IsVisible) {
        Fail(out, *client, Operation::Create, Error::InvalidArgument,
             "an invisible room gets a name from the service; leave the name empty");
        return out;
    }
    if (!roomName.empty() && _rooms.count(roomName)) {
        Fail(out, *client, Operation::Create, Error::RoomNameTaken, "a room of that name exists");
        return out;
    }
    auto room = std::make_unique<RoomData>();
    room->Name = roomName.empty() ? NewRoomName() : roomName;
    room->Options = options;
    room->Order = ++_roomsMade;
    RoomData& added = *room;
    _rooms[added.Name] = std::move(room);
    // Enter does not look at IsOpen, so the creator gets into a room that is created closed.
    Enter(out, *client, added, true);
    return out;
}

// Takes over a room that already exists, with its seats and actor numbers. Nobody is notified; the
// players learn of it when they resume.
bool Lobby::Adopt(const std::string& name, const RoomOptions& options, int masterActor,
                  const std::vector<AdoptedSeat>& seats, Clock::time_point now) {
    if (_rooms.count(name)) return false;
    // All seats are checked before anything changes, so false means nothing was taken over. A
    // client already seated here is refused, as is a token that belongs to another client.
    for (const AdoptedSeat& seat : seats) {
        auto known = _clients.find(seat.Client);
        if (known != _clients.end() && known->second->Room) return false;
        if (known == _clients.end() && !seat.ResumeToken.empty() && _resumeTokens.count(seat.ResumeToken))
            return false;
    }
    auto room = std::make_unique<RoomData>();
    room->Name = name;
    room->Options = options;
    room->Order = ++_roomsMade;
    room->Master = masterActor;
    for (const AdoptedSeat& seat : seats) {
        Client* client = Find(seat.Client);
        if (!client) {
            auto kept = std::make_unique<Client>();
            kept->Id = seat.Client;
            kept->Self = seat.Who;
            // The client is unknown here and starts as dropped. It has ResumeWindow to come with
            // its token, after which Expire frees the seat.
            kept->Live = false;
            kept->Deadline = now + _limits.ResumeWindow;
            kept->Adopted = true;
            kept->RequestsReceived = seat.RequestsReceived;
            kept->ResumeToken = seat.ResumeToken.empty() ? RandomHex(16) : seat.ResumeToken;
            _resumeTokens[kept->ResumeToken] = seat.Client;
            _byUser.emplace(seat.Who.UserId, seat.Client);
            client = kept.get();
            _clients[seat.Client] = std::move(kept);
        }
        _inLobby.erase(client->Id);
        client->Room = room.get();
        client->Self.ActorNumber = seat.Who.ActorNumber;
        room->Seats.emplace_back(client->Id, seat.Who.ActorNumber);
        // New players must get numbers above those adopted: seats 2 and 5 give NextActor 6.
        room->NextActor = std::max(room->NextActor, seat.Who.ActorNumber + 1);
    }
    RoomData& added = *room;
    _rooms[name] = std::move(room);
    Deliveries ignored;  // a merged lobby update: only the list changes
    LobbyChanged(ignored, added);
    return true;
}

Deliveries Lobby::Join(ClientId id, const std::string& roomName) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    if (client->Room) {
        Fail(out, *client, Operation::Join, Error::InvalidOperation, "already in a room");
        return out;
    }
    // Looks in _rooms and not in _listed, so an invisible room is found by whoever knows its name.
    auto found = _rooms.find(roomName);
    if (found == _rooms.end()) {
        Fail(out, *client, Operation::Join, Error::RoomNotFound, "no room of that name");
        return out;
    }
    RoomData& room = *found->second;
    // Tested before Full, so a room both closed and full is reported as closed.
    if (!room.Options.IsOpen) {
        Fail(out, *client, Operation::Join, Error::RoomClosed, "the room is closed");
        return out;
    }
    if (room.Full()) {
        Fail(out, *client, Operation::Join, Error::RoomFull, "the room is full");
        return out;
    }
    Enter(out, *client, room, false);
    return out;
}

Deliveries Lobby::Leave(ClientId id) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    if (!client->Room) {
        Fail(out, *client, Operation::Leave, Error::InvalidOperation, "not in a room");
        return out;
    }
    // The room may be destroyed here, but the client's record is not, so the pointer stays good
    // for entering the lobby. The client gets LeftRoom, then JoinedLobby and the list.
    RemoveFromRoom(out, *client, true);
    EnterLobby(out, *client);
    return out;
}

Deliveries Lobby::SetOpen(ClientId id, bool open) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    // Having no room is tested first, since the second test reads through the pointer.
    if (!client->Room || client->Room->Master != client->Self.ActorNumber) {
        Fail(out, *client, Operation::SetOpen, Error::InvalidOperation,
             "only the master client of a room sets its open flag");
        return out;
    }
    RoomData& room = *client->Room;
    // No change means no notice at all, not even to the one who asked.
    if (room.Options.IsOpen == open) return out;
    room.Options.IsOpen = open;
    for (const auto& [seat, actor] : room.Seats) Send(out, *_clients.at(seat), RoomOpenChanged{open});
    // Closing takes the room off the lobby list, and opening puts it back under the same Order if
    // it is visible.
    LobbyChanged(out, room);
    return out;
}

Deliveries Lobby::RaiseEvent(ClientId id, std::uint8_t code, const EventContent& content) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    if (!client->Room) {
        Fail(out, *client, Operation::RaiseEvent, Error::InvalidOperation, "not in a room");
        return out;
    }
    // Only text has a length limit; other kinds of content pass without this check.
    if (const auto* text = std::get_if<std::string>(&content);
        text && text->size() > _limits.MaxEventText) {
        Fail(out, *client, Operation::RaiseEvent, Error::InvalidArgument, "the event content is too long");
        return out;
    }
    const EventRaised event{code, content, client->Self.ActorNumber};
    // The sender does not get its own event. Dropped players have it kept and receive it when they
    // resume.
    for (const auto& [seat, actor] : client->Room->Seats)
        if (seat != id) Send(out, *_clients.at(seat), event);
    return out;
}

// Answers who is online, and names the room only for users in `friends`. Asked for a and b with
// only a in `friends`, b shows as online without a room.
Deliveries Lobby::FindFriends(ClientId id, const std::vector<std::string>& userIds,
                              const std::set<std::string>& friends) {
    Deliveries out;
    Client* client = Find(id);
    if (!client) return out;
    FriendList list;
    // Ids beyond the limit are left out of the answer without an error.
    const std::size_t count = std::min(userIds.size(), _limits.MaxFriendsAsked);
    for (std::size_t i = 0; i < count; ++i) {
        FriendInfo info;
        info.UserId = userIds[i];
        auto [first, last] = _byUser.equal_range(userIds[i]);
        for (auto it = first; it != last; ++it) {
            const Client& other = *_clients.at(it->second);
            // A dropped client still counts as online until it expires, because its _byUser entry
            // remains.
            info.IsOnline = true;
            if (other.Room && friends.count(userIds[i])) {
                info.Room = other.Room->Name;
                // A user may have several connections, and the first one found in a room settles
                // the answer.
                break;
            }
        }
        list.Friends.push_back(std::move(info));
    }
    Send(out, *client, std::move(list));
    return out;
}

}  // namespace RoomRules
