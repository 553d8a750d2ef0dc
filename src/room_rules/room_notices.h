#pragma once
// What the room rules tell connected clients: one record per kind of notice, and the
// delivery that addresses one to a client. The server turns deliveries into protocol
// messages; the in-process hub turns them into client notifications.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace RoomRules {

// A connected client, numbered by the caller (the server's session, the hub's client).
using ClientId = std::uint64_t;
using Properties = std::map<std::string, std::string>;
// An event's content: nothing, a text, or a 32-bit integer.
using EventContent = std::variant<std::monostate, std::string, std::int32_t>;

enum class Error {
    None,
    NoRandomMatchFound,
    RoomFull,
    RoomClosed,
    RoomNotFound,
    RoomNameTaken,
    InvalidOperation,  // not allowed in the client's state (in a room already, not master...)
    InvalidArgument,   // a value out of range (maximum, name or property too long...)
};
const char* ErrorName(Error error);

enum class Operation { JoinRandom, Create, Join, Leave, SetOpen, SetProperties, RaiseEvent };
const char* OperationName(Operation operation);

struct Participant {
    int ActorNumber = 0;
    std::string UserId;
    std::string NickName;
    Properties CustomProperties;
};

struct RoomOptions {
    int MaxPlayers = 0;  // 0: no limit
    bool IsVisible = true;
    bool IsOpen = true;
    Properties CustomProperties;
    std::vector<std::string> LobbyProperties;  // keys of CustomProperties the lobby lists
};

struct RoomState {
    std::string Name;
    int MaxPlayers = 0;
    bool IsOpen = true;
    bool IsVisible = true;
    Properties CustomProperties;
    std::vector<Participant> Players;  // in order of entering
    int MasterActorNumber = 0;
};

// A room as the lobby lists it (open and visible rooms only).
struct LobbyRoom {
    std::string Name;
    int PlayerCount = 0;
    int MaxPlayers = 0;
    Properties CustomProperties;  // the lobby-visible entries
};

struct FriendInfo {
    std::string UserId;
    bool IsOnline = false;
    std::string Room;  // empty when not in a room
};

// --- Notices ---------------------------------------------------------------------------
struct Welcome {  // first notice of a connection
    std::string UserId;
    std::string ResumeToken;
};
struct JoinedLobby {};
struct RoomList {  // the whole list; sent on entering the lobby
    std::vector<LobbyRoom> Rooms;
};
struct RoomListUpdate {  // changes since the last list or update
    std::vector<LobbyRoom> Changed;
    std::vector<std::string> Removed;
};
struct JoinedRoom {
    RoomState Room;
    int ActorNumber = 0;  // the receiver's own
    bool Created = false;
};
struct OperationFailed {
    RoomRules::Operation Which = RoomRules::Operation::Join;
    RoomRules::Error Code = RoomRules::Error::None;
    std::string Message;
};
struct LeftRoom {};
struct PlayerEntered {
    Participant Player;
};
struct PlayerLeft {
    int ActorNumber = 0;
};
struct MasterSwitched {
    int ActorNumber = 0;
};
struct RoomOpenChanged {
    bool IsOpen = true;
};
struct PropertiesChanged {
    int ActorNumber = 0;  // 0: the receiver itself outside a room
    Properties Changed;   // an empty value: removed
};
struct EventRaised {
    std::uint8_t Code = 0;
    EventContent Content;
    int Sender = 0;
};
struct FriendList {
    std::vector<FriendInfo> Friends;
};
// The connection was resumed: the notices missed since the given sequence number follow.
// RequestsReceived counts the client's requests that reached the service before the drop,
// so the client sends again only those after them.
struct Resumed {
    std::uint64_t LastSequence = 0;
    std::uint64_t RequestsReceived = 0;
};

// --- Refereed rooms (match_rules/referee) ----------------------------------------------
// An event of the sender's that the referee did not relay; only the sender hears of it.
struct EventRefused {
    std::uint8_t Code = 0;
    std::string Reason;  // a name: "illegalMove", "notYourTurn", ...
    std::string Message;
};
// Account id -> coins after a hold or a settlement.
using Balances = std::map<std::string, std::int64_t>;
// The colours are drawn and both halves of the stake are held: the match is on.
struct MatchStarted {
    std::string MatchId;
    int BlackActor = 0;  // Black moves first
    int WhiteActor = 0;
    std::int64_t Stake = 0;  // the whole stake, both halves
    std::int64_t TurnMillis = 0;
    std::int64_t GraceMillis = 0;
    RoomRules::Balances Balances;  // empty when the server moves no coins
};
// The referee's result of a match, the same for both players.
struct MatchResult {
    std::string MatchId;
    int Winner = 0;  // actor number; 0: none (a draw, or a match that never started)
    std::string WinnerUserId;
    std::string Reason;  // "noMovesLeft", "timeUp", "resigned", "opponentLeft", "refusals", ...
    std::string Detail;
    std::int64_t CoinsMoved = 0;
    RoomRules::Balances Balances;
};

using Notice = std::variant<Welcome, JoinedLobby, RoomList, RoomListUpdate, JoinedRoom,
                            OperationFailed, LeftRoom, PlayerEntered, PlayerLeft, MasterSwitched,
                            RoomOpenChanged, PropertiesChanged, EventRaised, FriendList, Resumed,
                            EventRefused, MatchStarted, MatchResult>;

// One notice for one client. Sequence counts the client's notices from 1 (0 for notices that
// are not replayed after a resumption: the welcome, the lobby's lists, the resumption itself).
struct Delivery {
    ClientId To = 0;
    std::uint64_t Sequence = 0;
    RoomRules::Notice Message;
};
using Deliveries = std::vector<Delivery>;

}  // namespace RoomRules
