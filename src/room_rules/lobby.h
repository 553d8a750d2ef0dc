#pragma once
// The realtime room rules: connected clients, the default lobby with its room list, rooms
// with seats and actor numbers, the master client, raised events, participant properties,
// the friends lookup, and the resumption of a dropped connection. The server and the game's
// in-process hub both run them, so the two cannot drift.
//
// Every operation returns the notices it causes, addressed to clients; the caller sends them
// in the returned order. Pure and single-threaded: the caller serialises the calls (a mutex or
// a strand) and passes the time in, so tests can step it.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "room_rules/room_notices.h"

namespace RoomRules {

using Clock = std::chrono::steady_clock;

struct Limits {
    std::chrono::milliseconds ResumeWindow{20000};  // a dropped seat waits this long
    int MaxPlayersPerRoom = 64;                      // the largest MaxPlayers a room may ask for
    std::size_t MaxNameLength = 64;                  // room names, nicknames
    std::size_t MaxKeyLength = 64;                   // property keys
    std::size_t MaxValueLength = 1024;               // property values (avatar addresses)
    std::size_t MaxProperties = 32;                  // per participant and per room
    std::size_t MaxEventText = 8192;                 // an event's text content
    std::size_t MaxFriendsAsked = 256;
    std::size_t ReplayKept = 48;      // notices kept for a live client (lost in transit on a drop)
    std::size_t BacklogKept = 1024;   // notices kept for a dropped client; beyond, it cannot resume
    // Room list changes wait for FlushLobbyUpdates instead of going out one by one: with many
    // clients in the lobby, one merged update per period instead of one per change. The list
    // then shows the MaxListedRooms oldest open, visible rooms, so that neither a list nor an
    // update grows with the number of rooms.
    bool BatchLobbyUpdates = false;
    std::size_t MaxListedRooms = 100;
    // One client per account: a second Connect of the account takes over the first one's
    // record (its seat) with a fresh session, and the first is gone (see Connect).
    bool OneClientPerAccount = false;
    // The caller reports how far each live client's notices have really gone out (Confirm):
    // those not yet out are kept too (up to BacklogKept), so that a connection cut off with
    // a backlog can still resume. Without it every notice counts as gone out at once.
    bool TrackWrites = false;
};

// One notice for many clients (the lobby's merged update), so a caller can encode it once.
struct LobbyBroadcast {
    Notice Message;
    std::vector<ClientId> To;
};

// Where a client sits: its room and actor number there.
struct Seat {
    std::string Room;
    int ActorNumber = 0;
};

// A seat of a room that another node played and this one goes on with (see Lobby::Adopt).
struct AdoptedSeat {
    ClientId Client = 0;  // a live client of this lobby, or a new id for a seat kept open
    Participant Who;      // the account, its nickname and actor number
    std::string ResumeToken;           // the kept seat's, from the other node (may be empty)
    std::uint64_t RequestsReceived = 0;  // what the other node had taken of that client
};

class Lobby {
public:
    explicit Lobby(Limits limits = {});
    ~Lobby();
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // A client authenticated as this account enters the default lobby: a welcome with its
    // resume token, the lobby notice and the room list. With OneClientPerAccount, when the
    // account has a client already (live or dropped), the new one takes over its record: a
    // welcome with a new resume token, then, when it holds a seat, joinedRoom for that seat
    // (same actor number and properties, nothing told to the others), else the lobby as
    // above. Its numbering starts again at 1; the old client id is forgotten.
    Deliveries Connect(ClientId client, const std::string& userId, const std::string& nickName,
                       const Properties& properties = {});
    // The client of this account, if any (the first one without OneClientPerAccount).
    std::optional<ClientId> ClientOf(const std::string& userId) const;
    // The account of a client; empty for an unknown one.
    std::string UserOf(ClientId client) const;
    // How a client shows itself to the others (its nickname and properties); none for an
    // unknown one. Another node seats it with this.
    std::optional<Participant> ParticipantOf(ClientId client) const;
    // The client closed its connection on purpose: it leaves its room at once and is gone.
    Deliveries Disconnect(ClientId client);
    // The connection was lost: in a room the seat is kept until now + ResumeWindow, and the
    // others see nothing; in the lobby the client is kept as long, without lobby updates.
    Deliveries Drop(ClientId client, Clock::time_point now);
    // A new connection of the same account takes over a dropped client with its resume token,
    // having received notices up to lastSequence. It keeps its seat and actor number and gets
    // a Resumed notice, then every later notice again, in order. Empty when the token is
    // unknown, of another account, expired, or the missed notices are no longer all kept.
    std::optional<Deliveries> Resume(ClientId client, const std::string& userId,
                                     const std::string& resumeToken, std::uint64_t lastSequence,
                                     Clock::time_point now);
    // A room that another node played, under its own name, with its seats: a seat whose client
    // this lobby knows live is taken by it at once (nobody is told: it was in the room all
    // along); any other is kept for its account as a dropped client until now + ResumeWindow,
    // taken back by a Resume with the seat's token (whatever notice number the client had
    // reached: its numbering goes on from there) or by a Connect of the account. False when
    // a room of that name exists or a live client is in another room.
    bool Adopt(const std::string& name, const RoomOptions& options, int masterActor,
               const std::vector<AdoptedSeat>& seats, Clock::time_point now);
    // Removes dropped clients whose window has passed (the others of the room are told).
    // freed, when given, gets the seats they held.
    Deliveries Expire(Clock::time_point now, std::vector<Seat>* freed = nullptr);
    // With BatchLobbyUpdates: one update with every change of the listed rooms since the last
    // flush, for every client in the lobby (none when nothing changed). `shown`, when given,
    // is the list to show instead of this lobby's own rooms (a cluster's rooms, merged by the
    // caller from ListedRooms of every node); the update is its difference from the last one.
    LobbyBroadcast FlushLobbyUpdates(const std::vector<LobbyRoom>* shown = nullptr);
    // This lobby's own listed rooms as they are now, oldest first, at most MaxListedRooms.
    std::vector<LobbyRoom> ListedRooms() const;
    // The client sits in a room this lobby does not hold (another server's): no lobby updates
    // reach it meanwhile. Back (inRoom false): it enters the lobby, joinedLobby and the list.
    Deliveries PlacedElsewhere(ClientId client, bool inRoom);

    // One more request of this client reached the service (counted for a resumption).
    void NoteRequest(ClientId client);
    // With TrackWrites: the client's notices up to this sequence number have gone out.
    void Confirm(ClientId client, std::uint64_t sentThrough);

    Deliveries SetProperties(ClientId client, const Properties& properties);
    // With createIfNone, a search that finds no room creates one with those options (a name
    // chosen by the service) in the same step: two clients searching at once then meet in one
    // room instead of each opening its own and waiting for nobody.
    Deliveries JoinRandom(ClientId client, const Properties& expected, int expectedMaxPlayers,
                          const RoomOptions* createIfNone = nullptr);
    // An invisible room's name is always the service's own (unguessable): one asked for is
    // refused, as joining by name is all that keeps strangers out.
    Deliveries Create(ClientId client, const std::string& roomName, const RoomOptions& options);
    Deliveries Join(ClientId client, const std::string& roomName);
    Deliveries Leave(ClientId client);
    Deliveries SetOpen(ClientId client, bool open);
    Deliveries RaiseEvent(ClientId client, std::uint8_t code, const EventContent& content);
    // Online state of each asked account; the room only of those in `friends` (the asker's
    // friends list): a room is never told to strangers.
    Deliveries FindFriends(ClientId client, const std::vector<std::string>& userIds,
                           const std::set<std::string>& friends);

    // A notice of the service's own (a referee's) for one client, numbered and kept for a
    // resumption like the rules' own; nothing for an unknown client.
    Deliveries Notify(ClientId client, Notice notice);

    bool Knows(ClientId client) const;
    std::optional<Seat> SeatOf(ClientId client) const;
    // The clients seated in a room with their actor numbers, in order of entering.
    std::vector<std::pair<ClientId, int>> Seats(const std::string& room) const;
    // A room's custom properties; null when there is no such room.
    const Properties* RoomProperties(const std::string& room) const;
    // The client's resume token and the requests it has made (empty and 0 when unknown).
    std::string ResumeTokenOf(ClientId client) const;
    std::uint64_t RequestsOf(ClientId client) const;
    // The client that this resume token belongs to now, if any.
    std::optional<ClientId> HolderOf(const std::string& resumeToken) const;
    std::size_t ClientCount() const { return _clients.size(); }
    std::size_t RoomCount() const { return _rooms.size(); }
    std::optional<RoomState> Room(const std::string& name) const;
    const Limits& GetLimits() const { return _limits; }

private:
    struct RoomData;
    struct Client;

    Client* Find(ClientId client);
    void Send(Deliveries& out, Client& to, Notice notice);
    void SendUnsequenced(Deliveries& out, Client& to, Notice notice);
    void Enter(Deliveries& out, Client& client, RoomData& room, bool created);
    void RemoveFromRoom(Deliveries& out, Client& client, bool tellClient);
    void RemoveClient(Deliveries& out, ClientId client);
    void ForgetUser(const std::string& userId, ClientId client);
    void EnterLobby(Deliveries& out, Client& client);
    void SendRoomList(Deliveries& out, Client& client);
    void LobbyChanged(Deliveries& out, RoomData& room);
    void Fail(Deliveries& out, Client& client, Operation which, Error code, std::string message);
    std::size_t KeepFor(const Client& client) const;
    Deliveries TakeOver(ClientId id, std::unique_ptr<Client> record, const Properties& properties);
    std::optional<std::string> CheckProperties(const Properties& properties) const;
    std::string NewRoomName();
    static RoomState StateOf(const RoomData& room);
    static LobbyRoom ListingOf(const RoomData& room);
    static bool Listed(const RoomData& room);

    Limits _limits;
    // Hashed: every request and every notice looks its client up, and a tree of 20,000
    // clients is a chain of cache misses.
    std::unordered_map<ClientId, std::unique_ptr<Client>> _clients;
    std::map<std::string, ClientId> _resumeTokens;
    std::multimap<std::string, ClientId> _byUser;  // account id -> its clients, for friends
    std::unordered_map<std::string, std::unique_ptr<RoomData>> _rooms;
    std::map<std::uint64_t, RoomData*> _listed;  // open, visible rooms by age
    std::set<ClientId> _inLobby;                 // live clients outside rooms
    std::vector<LobbyRoom> _window;  // batched: the listed rooms as the lobby last heard them
    bool _windowDirty = false;
    std::uint64_t _roomsMade = 0;
};

}  // namespace RoomRules
