#include "platform/realtime/room_client_base.h"

#include <algorithm>
#include <variant>

#include "platform/services/log.h"

namespace Platform {
namespace {

RealtimeErrorCode ToErrorCode(RoomRules::Error error) {
    switch (error) {
    case RoomRules::Error::None: return RealtimeErrorCode::None;
    case RoomRules::Error::NoRandomMatchFound: return RealtimeErrorCode::NoRandomMatchFound;
    case RoomRules::Error::RoomFull: return RealtimeErrorCode::RoomFull;
    case RoomRules::Error::RoomClosed: return RealtimeErrorCode::RoomClosed;
    case RoomRules::Error::RoomNotFound: return RealtimeErrorCode::RoomNotFound;
    case RoomRules::Error::RoomNameTaken: return RealtimeErrorCode::RoomNameTaken;
    case RoomRules::Error::InvalidOperation:
    case RoomRules::Error::InvalidArgument: return RealtimeErrorCode::InvalidOperation;
    }
    return RealtimeErrorCode::InvalidOperation;
}

RealtimeRoomInfo ToInfo(const RoomRules::LobbyRoom& room) {
    RealtimeRoomInfo info;
    info.Name = room.Name;
    info.PlayerCount = room.PlayerCount;
    info.MaxPlayers = room.MaxPlayers;
    info.IsOpen = true;
    info.CustomProperties = room.CustomProperties;
    return info;
}

}  // namespace

RoomRules::RoomOptions RoomClientBase::RulesOptions(const RealtimeRoomOptions& options) {
    RoomRules::RoomOptions rules;
    rules.MaxPlayers = options.MaxPlayers;
    rules.IsVisible = options.IsVisible;
    rules.IsOpen = options.IsOpen;
    rules.CustomProperties = options.CustomProperties;
    rules.LobbyProperties = options.PropertiesListedInLobby;
    return rules;
}

RoomClientBase::RoomClientBase() : _local(std::make_shared<RealtimePlayer>()) {
    _local->IsLocal = true;
}

void RoomClientBase::SetLocalNickName(const std::string& nickName) {
    _local->NickName = nickName;
}

bool RoomClientBase::SetLocalPlayerProperties(const RealtimeProperties& properties) {
    if (!_connected) return false;
    MergeProperties(*_local, properties);
    return SendProperties(properties);
}

void RoomClientBase::MergeProperties(RealtimePlayer& player, const RoomRules::Properties& changed) {
    for (const auto& [key, value] : changed) {
        if (value.empty())
            player.CustomProperties.erase(key);
        else
            player.CustomProperties[key] = value;
    }
}

std::shared_ptr<RealtimePlayer> RoomClientBase::Record(const RoomRules::Participant& participant) {
    auto record = std::make_shared<RealtimePlayer>();
    record->ActorNumber = participant.ActorNumber;
    record->NickName = participant.NickName;
    record->UserId = participant.UserId;
    record->CustomProperties = participant.CustomProperties;
    return record;
}

std::shared_ptr<RealtimePlayer> RoomClientBase::Participant(int actorNumber) {
    for (const auto& player : _players)
        if (player->ActorNumber == actorNumber) return player;
    return nullptr;
}

void RoomClientBase::RebuildRoom() {
    auto room = std::make_shared<RealtimeRoom>(*_room);
    room->Players.assign(_players.begin(), _players.end());
    _room = std::move(room);
}

void RoomClientBase::ConnectionEnded(RealtimeDisconnectCause cause) {
    _connected = false;
    _inLobby = false;
    _room.reset();
    _matchStart.reset();
    _players.clear();
    _roomList.clear();
    _local->ActorNumber = 0;
    Disconnected.Invoke(cause);
}

void RoomClientBase::Apply(const RoomRules::Notice& notice) {
    std::visit([this](const auto& each) { On(each); }, notice);
}

void RoomClientBase::On(const RoomRules::Welcome& welcome) {
    _connected = true;
    _resumeToken = welcome.ResumeToken;
    _local->UserId = welcome.UserId;
    Connected.Invoke();
}

void RoomClientBase::On(const RoomRules::JoinedLobby&) {
    _inLobby = true;
    JoinedLobby.Invoke();
}

void RoomClientBase::On(const RoomRules::RoomList& list) {
    _roomList.clear();
    for (const RoomRules::LobbyRoom& room : list.Rooms) _roomList.push_back(ToInfo(room));
    RoomListUpdated.Invoke(_roomList);
}

void RoomClientBase::On(const RoomRules::RoomListUpdate& update) {
    for (const std::string& name : update.Removed)
        std::erase_if(_roomList, [&](const RealtimeRoomInfo& room) { return room.Name == name; });
    for (const RoomRules::LobbyRoom& room : update.Changed) {
        auto found =
            std::find_if(_roomList.begin(), _roomList.end(),
                         [&](const RealtimeRoomInfo& info) { return info.Name == room.Name; });
        if (found == _roomList.end())
            _roomList.push_back(ToInfo(room));
        else
            *found = ToInfo(room);
    }
    RoomListUpdated.Invoke(_roomList);
}

void RoomClientBase::On(const RoomRules::JoinedRoom& joined) {
    const bool wasInLobby = _inLobby;
    _inLobby = false;
    _roomList.clear();
    auto room = std::make_shared<RealtimeRoom>();
    room->Name = joined.Room.Name;
    room->MaxPlayers = joined.Room.MaxPlayers;
    room->IsOpen = joined.Room.IsOpen;
    room->IsVisible = joined.Room.IsVisible;
    room->CustomProperties = joined.Room.CustomProperties;
    room->MasterClientId = joined.Room.MasterActorNumber;
    _room = std::move(room);
    _matchStart.reset();
    _players.clear();
    _local->ActorNumber = joined.ActorNumber;
    for (const RoomRules::Participant& participant : joined.Room.Players) {
        if (participant.ActorNumber == joined.ActorNumber) {
            _local->CustomProperties = participant.CustomProperties;
            _players.push_back(_local);
        } else {
            _players.push_back(Record(participant));
        }
    }
    RebuildRoom();
    if (wasInLobby) LeftLobby.Invoke();
    if (joined.Created) CreatedRoom.Invoke();
    JoinedRoom.Invoke();
}

void RoomClientBase::On(const RoomRules::OperationFailed& failed) {
    const RealtimeErrorCode code = ToErrorCode(failed.Code);
    switch (failed.Which) {
        case RoomRules::Operation::JoinRandom:
            JoinRandomFailed.Invoke(code, failed.Message);
            break;
        case RoomRules::Operation::Create:
            CreateRoomFailed.Invoke(code, failed.Message);
            break;
        case RoomRules::Operation::Join:
            JoinRoomFailed.Invoke(code, failed.Message);
            break;
        default:
            LogWarning(std::string("Realtime: ") + RoomRules::OperationName(failed.Which) +
                       " refused: " + failed.Message);
            break;
    }
}

void RoomClientBase::On(const RoomRules::LeftRoom&) {
    _room.reset();
    _matchStart.reset();
    _players.clear();
    _local->ActorNumber = 0;
    LeftRoom.Invoke();
}

void RoomClientBase::On(const RoomRules::PlayerEntered& entered) {
    if (!_room) return;
    auto record = Record(entered.Player);
    _players.push_back(record);
    RebuildRoom();
    PlayerEnteredRoom.Invoke(record);
}

void RoomClientBase::On(const RoomRules::PlayerLeft& left) {
    if (!_room) return;
    auto record = Participant(left.ActorNumber);
    if (!record) return;
    std::erase(_players, record);
    RebuildRoom();
    PlayerLeftRoom.Invoke(record);
}

void RoomClientBase::On(const RoomRules::MasterSwitched& master) {
    if (!_room) return;
    _room->MasterClientId = master.ActorNumber;
    RebuildRoom();
    MasterClientSwitched.Invoke(Participant(master.ActorNumber));
}

void RoomClientBase::On(const RoomRules::RoomOpenChanged& open) {
    if (!_room) return;
    _room->IsOpen = open.IsOpen;
    RebuildRoom();
    RoomOpenChanged.Invoke(open.IsOpen);
}

void RoomClientBase::On(const RoomRules::PropertiesChanged& changed) {
    std::shared_ptr<RealtimePlayer> record =
        changed.ActorNumber == 0 ? _local : Participant(changed.ActorNumber);
    if (!record) return;
    // The local record already holds its own change; merging again is harmless.
    MergeProperties(*record, changed.Changed);
    PlayerPropertiesUpdated.Invoke(record, changed.Changed);
}

void RoomClientBase::On(const RoomRules::EventRaised& event) {
    EventReceived.Invoke(event.Code, event.Content, event.Sender);
}

void RoomClientBase::On(const RoomRules::FriendList& friends) {
    std::vector<RealtimeFriendInfo> list;
    for (const RoomRules::FriendInfo& entry : friends.Friends)
        list.push_back({entry.UserId, entry.IsOnline, !entry.Room.empty(), entry.Room});
    FriendListUpdated.Invoke(list);
}

// The transport answers a resumption itself; the view stays as it was.
void RoomClientBase::On(const RoomRules::Resumed&) {}

// A refereed room's own notices.
void RoomClientBase::On(const RoomRules::EventRefused& refused) {
    LogWarning("Realtime: event " + std::to_string(refused.Code) + " refused (" + refused.Reason +
               "): " + refused.Message);
    EventRefused.Invoke(refused);
}

void RoomClientBase::On(const RoomRules::MatchStarted& started) {
    _matchStart = started;
    MatchStarted.Invoke(started);
}

void RoomClientBase::On(const RoomRules::MatchResult& result) { MatchEnded.Invoke(result); }

}  // namespace Platform
