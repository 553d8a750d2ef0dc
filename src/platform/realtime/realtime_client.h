#pragma once
// The game's view of the realtime room service: the connection (game version, custom
// authentication), the local participant with its nickname and custom properties, the lobby's
// room list, rooms (join random with expected properties, create, join by name, leave, the
// open flag, participants, the master client), raised events with a one-byte code, and a
// friends lookup. The app makes one client and hands it to the objects that use it.
//
// Main thread only: every operation is called on the main thread, and every notification
// below fires on the main thread (an implementation with a worker thread posts them through
// Platform::MainThread()). Operations answer asynchronously through the notifications; the
// bool they return only says whether the request was sent (false: not connected, not in a
// room, or a request of that kind is not allowed now).
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/event.h"  // Event: the notifications' callback lists
#include "room_rules/room_notices.h"     // the refereed rooms' notices

namespace Platform {

using RealtimeProperties = std::map<std::string, std::string>;
// The notices of a refereed room (docs/realtime-protocol.md): an event of this client's that
// the service did not relay, the start of a match with its colours and stake, its result.
using RealtimeEventRefusal = RoomRules::EventRefused;
using RealtimeMatchStart = RoomRules::MatchStarted;
using RealtimeMatchResult = RoomRules::MatchResult;

// One participant of a room as the service describes it. The client owns the records and
// updates their properties; game code holds them through RealtimePlayerHandle.
struct RealtimePlayer {
    int ActorNumber = 0;  // unique within the room; 0 while not in a room
    std::string NickName;
    std::string UserId;  // the participant's backend account id
    bool IsLocal = false;
    RealtimeProperties CustomProperties;

    // The property's value, or empty when the participant has none.
    std::string Property(const std::string& key) const {
        auto found = CustomProperties.find(key);
        return found == CustomProperties.end() ? std::string() : found->second;
    }
};

// A participant handle; empty for opponents who are not on the service (local, computer).
using RealtimePlayerHandle = std::shared_ptr<const RealtimePlayer>;

enum class RealtimeAuthType : int { Custom = 0 };

// The credentials the next connection presents: the service checks them with the game
// backend (custom authentication). Parameters carries "username" and "token"; the token is
// a secret, kept in memory only and never logged.
struct RealtimeAuthValues {
    RealtimeAuthType AuthType = RealtimeAuthType::Custom;
    std::map<std::string, std::string> Parameters;
    std::string UserId;
};

// Why a connection ended or could not be made. RealtimeDisconnectCauseName spells each one
// as the game shows it.
enum class RealtimeDisconnectCause : int {
    None = 0,
    DisconnectByClientLogic,      // Disconnect() was called
    ExceptionOnConnect,           // the service could not be reached
    InvalidAuthentication,        // missing or wrong account id or token
    AuthenticationTicketExpired,  // the token is too old
    InvalidGameVersion,           // the service speaks another game version
    DisconnectByServerLogic,      // the service closed the connection (for a reason it logged)
    ClientTimeout,                // the connection was lost and could not be resumed
};
const char* RealtimeDisconnectCauseName(RealtimeDisconnectCause cause);

// A failed room operation's code.
enum class RealtimeErrorCode : int {
    None = 0,
    NoRandomMatchFound,  // join random: no open, visible room with a free seat matches
    RoomFull,
    RoomClosed,
    RoomNotFound,
    RoomNameTaken,
    InvalidOperation,  // e.g. joining while already in a room
};

// An event's content: nothing, a text, or a 32-bit integer.
using RealtimeEventContent = std::variant<std::monostate, std::string, std::int32_t>;

// How a new room is made.
struct RealtimeRoomOptions {
    int MaxPlayers = 0;  // 0: no limit
    bool IsVisible = true;  // listed in the lobby and found by join random
    bool IsOpen = true;     // joinable at all
    RealtimeProperties CustomProperties;
    std::vector<std::string> PropertiesListedInLobby;  // keys of CustomProperties the lobby sees
};

// A room as the lobby lists it: only open, visible rooms, with their lobby-visible properties.
struct RealtimeRoomInfo {
    std::string Name;
    int PlayerCount = 0;
    int MaxPlayers = 0;
    bool IsOpen = true;
    RealtimeProperties CustomProperties;  // lobby-visible entries only
};

// The room the client sits in.
struct RealtimeRoom {
    std::string Name;
    int MaxPlayers = 0;
    bool IsOpen = true;
    bool IsVisible = true;
    RealtimeProperties CustomProperties;
    std::vector<RealtimePlayerHandle> Players;  // in order of entering; the local one too
    int MasterClientId = 0;                     // actor number of the master client

    int PlayerCount() const { return static_cast<int>(Players.size()); }
    RealtimePlayerHandle Player(int actorNumber) const {
        for (const auto& player : Players)
            if (player && player->ActorNumber == actorNumber) return player;
        return nullptr;
    }
    RealtimePlayerHandle MasterClient() const { return Player(MasterClientId); }
};
using RealtimeRoomHandle = std::shared_ptr<const RealtimeRoom>;

// A friends lookup's answer for one asked account id.
struct RealtimeFriendInfo {
    std::string UserId;
    bool IsOnline = false;
    bool IsInRoom = false;
    std::string Room;  // the room's name when IsInRoom
};

class IRealtimeClient {
public:
    virtual ~IRealtimeClient() = default;

    // --- Connection -------------------------------------------------------------------
    // Connects with the credentials given by SetAuthValues and this game version; the
    // answer is Connected (then JoinedLobby, the client enters the default lobby by itself)
    // or Disconnected with the cause. False when already connected or connecting.
    virtual bool Connect(const std::string& gameVersion) {
        (void)gameVersion;
        return false;
    }
    // Ends the connection (Disconnected fires with DisconnectByClientLogic).
    virtual void Disconnect() {}
    virtual bool IsConnected() const { return false; }
    // Connected, not in a room: in the default lobby, receiving the room list.
    virtual bool InLobby() const { return false; }

    // --- The local participant ----------------------------------------------------------
    // The local participant's nickname and the credentials for the next connection. Setting
    // them connects nothing; a client that cannot connect may ignore them.
    virtual void SetLocalNickName(const std::string& nickName) { (void)nickName; }
    virtual void SetAuthValues(const RealtimeAuthValues& values) { (void)values; }
    // The local participant (its actor number is that of the current room); empty when the
    // client has never connected.
    virtual RealtimePlayerHandle LocalPlayer() const { return nullptr; }
    // Merges these entries into the local participant's custom properties and shares them
    // with the room (an empty value removes the key). The local record changes at once;
    // PlayerPropertiesUpdated fires on every client of the room, this one included.
    virtual bool SetLocalPlayerProperties(const RealtimeProperties& properties) {
        (void)properties;
        return false;
    }

    // --- Lobby ----------------------------------------------------------------------------
    // The lobby's last room list (empty outside the lobby until the first list arrived).
    virtual std::vector<RealtimeRoomInfo> RoomList() const { return {}; }

    // --- Rooms ----------------------------------------------------------------------------
    // Inside a room of the service right now.
    virtual bool InRoom() const = 0;
    // Joins a random open, visible room with a free seat whose custom properties include all
    // the expected ones and (when expectedMaxPlayers > 0) whose maximum is that number.
    // Answer: JoinedRoom, or JoinRandomFailed with NoRandomMatchFound.
    virtual bool JoinRandomRoom(const RealtimeProperties& expectedProperties,
                                int expectedMaxPlayers) {
        (void)expectedProperties;
        (void)expectedMaxPlayers;
        return false;
    }
    // Joins a random room as above or, when none matches, creates one with these options (a
    // name chosen by the service) in the same step: two clients searching at the same moment
    // meet instead of each opening a room of its own. Answer: JoinedRoom (after CreatedRoom
    // when it created one), or CreateRoomFailed. A client without it searches, and the caller
    // creates the room on JoinRandomFailed.
    virtual bool JoinRandomOrCreateRoom(const RealtimeProperties& expectedProperties,
                                        int expectedMaxPlayers,
                                        const RealtimeRoomOptions& createIfNone) {
        (void)createIfNone;
        return JoinRandomRoom(expectedProperties, expectedMaxPlayers);
    }
    // Creates a room and enters it as its master client; an empty name lets the service
    // choose a unique one. Answer: CreatedRoom then JoinedRoom, or CreateRoomFailed.
    virtual bool CreateRoom(const std::string& roomName, const RealtimeRoomOptions& options) {
        (void)roomName;
        (void)options;
        return false;
    }
    // Joins the named room (visible or not). Answer: JoinedRoom, or JoinRoomFailed.
    virtual bool JoinRoom(const std::string& roomName) {
        (void)roomName;
        return false;
    }
    // Asks the service to leave the current room; false when not in one (nothing sent).
    // Answer: LeftRoom, then JoinedLobby.
    virtual bool LeaveRoom() = 0;
    // The room the client is in, or empty. A snapshot: take it again after a notification.
    virtual RealtimeRoomHandle CurrentRoom() const { return nullptr; }
    // The master client opens or closes its room (a closed room is neither joined nor
    // listed). False when not in a room or not the master client.
    virtual bool SetRoomOpen(bool open) {
        (void)open;
        return false;
    }
    // Whether the local participant is the current room's master client.
    // The last matchStarted of the current room (a refereed room's colours and stake); empty
    // outside a room and before the first one. Kept so that a screen opened after the notice
    // still sees it.
    virtual std::optional<RealtimeMatchStart> CurrentMatchStart() const { return std::nullopt; }
    bool IsMasterClient() const {
        RealtimeRoomHandle room = CurrentRoom();
        RealtimePlayerHandle local = LocalPlayer();
        return room && local && room->MasterClientId == local->ActorNumber;
    }

    // --- Events -----------------------------------------------------------------------------
    // Raises an event to the other participants of the current room, reliably and in order;
    // never delivered back to the sender. False when not in a room.
    virtual bool RaiseEvent(std::uint8_t code, const RealtimeEventContent& content) {
        (void)code;
        (void)content;
        return false;
    }

    // --- Friends ----------------------------------------------------------------------------
    // Asks which of these account ids are connected, and in which room. Answer:
    // FriendListUpdated with one entry per asked id, in the asked order.
    virtual bool FindFriends(const std::vector<std::string>& userIds) {
        (void)userIds;
        return false;
    }

    // --- Notifications (main thread) ----------------------------------------------------------
    Event<> Connected;
    Event<RealtimeDisconnectCause> Disconnected;  // also a connection that failed
    Event<> JoinedLobby;
    Event<> LeftLobby;
    Event<const std::vector<RealtimeRoomInfo>&> RoomListUpdated;
    Event<> CreatedRoom;
    Event<RealtimeErrorCode, const std::string&> CreateRoomFailed;
    Event<> JoinedRoom;
    Event<RealtimeErrorCode, const std::string&> JoinRoomFailed;
    Event<RealtimeErrorCode, const std::string&> JoinRandomFailed;
    Event<> LeftRoom;
    Event<const RealtimePlayerHandle&> PlayerEnteredRoom;
    Event<const RealtimePlayerHandle&> PlayerLeftRoom;
    Event<const RealtimePlayerHandle&> MasterClientSwitched;  // the new master client
    Event<bool> RoomOpenChanged;
    // The participant and the entries that changed (an empty value: removed).
    Event<const RealtimePlayerHandle&, const RealtimeProperties&> PlayerPropertiesUpdated;
    // Code, content, sender's actor number.
    Event<std::uint8_t, const RealtimeEventContent&, int> EventReceived;
    Event<const std::vector<RealtimeFriendInfo>&> FriendListUpdated;
    // Refereed rooms only.
    Event<const RealtimeEventRefusal&> EventRefused;
    Event<const RealtimeMatchStart&> MatchStarted;
    Event<const RealtimeMatchResult&> MatchEnded;
};

// The client while the app is not connected to the service (offline play, tests): never in
// a room, so there is nothing to leave.
// It keeps the nickname and credentials it is given for the connection that comes later.
class DisconnectedRealtimeClient : public IRealtimeClient {
public:
    bool InRoom() const override { return false; }
    bool LeaveRoom() override { return false; }
    void SetLocalNickName(const std::string& nickName) override { _nickName = nickName; }
    void SetAuthValues(const RealtimeAuthValues& values) override { _authValues = values; }

    const std::string& LocalNickName() const { return _nickName; }
    const RealtimeAuthValues& AuthValues() const { return _authValues; }

private:
    std::string _nickName;
    RealtimeAuthValues _authValues;
};

}  // namespace Platform
