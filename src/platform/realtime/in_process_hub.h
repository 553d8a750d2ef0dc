#pragma once
// An in-process realtime service for tests: one hub runs the room rules, and every client it
// makes talks to it directly, so two (or more) clients in one test process can meet, play
// and leave exactly as through the server. Notifications are posted to Platform::MainThread()
// and reach the clients when the frame loop (or the test) drains it, as from a real
// connection. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/realtime/room_client_base.h"
#include "room_rules/lobby.h"

namespace Platform {

class InProcessRealtimeClient;

class InProcessRealtimeHub : public std::enable_shared_from_this<InProcessRealtimeHub> {
public:
    struct Settings {
        std::string GameVersion = "1.0";
        // Checks a connection's account id and token; empty: every non-empty token passes.
        std::function<bool(const std::string& userId, const std::string& token)> CheckToken;
        // The friends list of an account, for the friends lookup (which tells the room of
        // friends only); empty: nobody has friends.
        std::function<std::set<std::string>(const std::string& userId)> FriendsOf;
        RoomRules::Limits Limits;
    };

    static std::shared_ptr<InProcessRealtimeHub> Make(Settings settings);
    static std::shared_ptr<InProcessRealtimeHub> Make() { return Make(Settings{}); }

    // A new client of this hub, not yet connected.
    std::shared_ptr<InProcessRealtimeClient> NewClient();
    const RoomRules::Lobby& Rooms() const { return _lobby; }
    // Frees the seats of lost connections whose resume window has passed (the others are
    // told). Every operation of a client does it too; the hub has no timer of its own.
    void ExpireLostSeats();
    // Test hook: while down the service cannot be reached (a server stopped or restarting):
    // every Connect ends with ExceptionOnConnect. Connections already made stay; a test
    // cuts them with LoseConnection.
    void SetDown(bool down) { _down = down; }
    bool Down() const { return _down; }

private:
    friend class InProcessRealtimeClient;
    explicit InProcessRealtimeHub(Settings settings);
    RoomRules::ClientId Attach(const std::shared_ptr<InProcessRealtimeClient>& client);
    void Detach(RoomRules::ClientId id) { _clients.erase(id); }
    void Dispatch(const RoomRules::Deliveries& deliveries);

    Settings _settings;
    RoomRules::Lobby _lobby;
    RoomRules::ClientId _lastId = 0;
    bool _down = false;
    std::map<RoomRules::ClientId, std::weak_ptr<InProcessRealtimeClient>> _clients;
};

class InProcessRealtimeClient : public RoomClientBase,
                                public std::enable_shared_from_this<InProcessRealtimeClient> {
public:
    explicit InProcessRealtimeClient(std::shared_ptr<InProcessRealtimeHub> hub);
    ~InProcessRealtimeClient() override;

    bool Connect(const std::string& gameVersion) override;
    void Disconnect() override;
    bool JoinRandomRoom(const RealtimeProperties& expectedProperties, int expectedMaxPlayers) override;
    bool JoinRandomOrCreateRoom(const RealtimeProperties& expectedProperties, int expectedMaxPlayers,
                                const RealtimeRoomOptions& createIfNone) override;
    bool CreateRoom(const std::string& roomName, const RealtimeRoomOptions& options) override;
    bool JoinRoom(const std::string& roomName) override;
    bool LeaveRoom() override;
    bool SetRoomOpen(bool open) override;
    bool RaiseEvent(std::uint8_t code, const RealtimeEventContent& content) override;
    bool FindFriends(const std::vector<std::string>& userIds) override;

    // Test hook: the connection is lost for good; the client says so at once (the hub keeps
    // the seat for its window all the same).
    void LoseConnection();
    // Test hooks for a short drop, as the WebSocket client rides one out: while dropped the
    // client keeps its view, reports nothing and holds its requests; ResumeConnection takes
    // the seat back with the resume token, receives every notice it missed (none twice) and
    // sends the held requests in order. False, and the client ends as lost, when the hub no
    // longer keeps the seat (the others are told it left).
    void DropConnection();
    bool ResumeConnection();

private:
    friend class InProcessRealtimeHub;
    using Request = std::function<RoomRules::Deliveries(RoomRules::ClientId)>;
    bool SendProperties(const RealtimeProperties& properties) override;
    void Refuse(RealtimeDisconnectCause cause);
    // Sends a request on the current connection, or holds it while the connection is down.
    void Send(Request request);
    void Receive(const RoomRules::Delivery& delivery);

    std::shared_ptr<InProcessRealtimeHub> _hub;
    RoomRules::ClientId _id = 0;  // of the current connection; 0 when there is none
    bool _dropped = false;
    RoomRules::ClientId _droppedId = 0;
    std::vector<Request> _held;
    std::uint64_t _lastSequence = 0;  // the highest numbered notice received
};

}  // namespace Platform
