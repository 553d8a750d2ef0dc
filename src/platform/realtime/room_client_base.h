#pragma once
// The part of a realtime client that both transports share: it keeps the client's view of
// the service (local participant, lobby list, current room) and turns the room rules' notices
// into that view and the interface's notifications. A transport (the in-process hub, the
// WebSocket client) sends the requests and hands every notice it receives to Apply, on the
// main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/realtime/realtime_client.h"
#include "room_rules/room_notices.h"

namespace Platform {

class RoomClientBase : public IRealtimeClient {
public:
    RoomClientBase();

    bool IsConnected() const override { return _connected; }
    bool InLobby() const override { return _connected && _inLobby; }
    bool InRoom() const override { return _connected && _room != nullptr; }
    void SetLocalNickName(const std::string& nickName) override;
    void SetAuthValues(const RealtimeAuthValues& values) override { _authValues = values; }
    RealtimePlayerHandle LocalPlayer() const override { return _local; }
    bool SetLocalPlayerProperties(const RealtimeProperties& properties) override;
    std::vector<RealtimeRoomInfo> RoomList() const override { return _roomList; }
    RealtimeRoomHandle CurrentRoom() const override { return InRoom() ? _room : nullptr; }
    std::optional<RealtimeMatchStart> CurrentMatchStart() const override {
        return InRoom() ? _matchStart : std::nullopt;
    }

    // Main thread: one notice from the service, in the order the service sent them.
    void Apply(const RoomRules::Notice& notice);

protected:
    // The transport sends the property change (the local record is already changed).
    virtual bool SendProperties(const RealtimeProperties& properties) = 0;
    // The connection ended: the view is cleared and Disconnected fires.
    void ConnectionEnded(RealtimeDisconnectCause cause);

    // The room rules' form of the options a transport sends.
    static RoomRules::RoomOptions RulesOptions(const RealtimeRoomOptions& options);
    const RealtimeAuthValues& AuthValues() const { return _authValues; }
    const std::string& NickName() const { return _local->NickName; }
    const std::string& ResumeToken() const { return _resumeToken; }

private:
    // One handler per notice, each changing the view and firing its notification.
    void On(const RoomRules::Welcome& welcome);
    void On(const RoomRules::JoinedLobby& joined);
    void On(const RoomRules::RoomList& list);
    void On(const RoomRules::RoomListUpdate& update);
    void On(const RoomRules::JoinedRoom& joined);
    void On(const RoomRules::OperationFailed& failed);
    void On(const RoomRules::LeftRoom& left);
    void On(const RoomRules::PlayerEntered& entered);
    void On(const RoomRules::PlayerLeft& left);
    void On(const RoomRules::MasterSwitched& master);
    void On(const RoomRules::RoomOpenChanged& open);
    void On(const RoomRules::PropertiesChanged& changed);
    void On(const RoomRules::EventRaised& event);
    void On(const RoomRules::FriendList& friends);
    void On(const RoomRules::Resumed& resumed);
    void On(const RoomRules::EventRefused& refused);
    void On(const RoomRules::MatchStarted& started);
    void On(const RoomRules::MatchResult& result);

    void RebuildRoom();
    std::shared_ptr<RealtimePlayer> Participant(int actorNumber);
    static std::shared_ptr<RealtimePlayer> Record(const RoomRules::Participant& participant);
    void MergeProperties(RealtimePlayer& player, const RoomRules::Properties& changed);

    RealtimeAuthValues _authValues;
    std::shared_ptr<RealtimePlayer> _local;
    bool _connected = false;
    bool _inLobby = false;
    std::string _resumeToken;
    std::vector<RealtimeRoomInfo> _roomList;
    // The current room: its fixed part, and the participants' records (mutable here, shared
    // read-only with game code through handles).
    std::shared_ptr<RealtimeRoom> _room;
    std::vector<std::shared_ptr<RealtimePlayer>> _players;
    std::optional<RealtimeMatchStart> _matchStart;  // of _room
};

}  // namespace Platform
