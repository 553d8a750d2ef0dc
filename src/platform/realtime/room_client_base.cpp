#include "platform/realtime/room_client_base.h"

#include <algorithm>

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
    _players.clear();
    _roomList.clear();
    _local->ActorNumber = 0;
    Disconnected.Invoke(cause);
}

void RoomClientBase::Apply(const RoomRules::Notice& notice) {
    using namespace RoomRules;
    if (const auto* welcome = std::get_if<Welcome>(&notice)) {
        _connected = true;
        _resumeToken = welcome->ResumeToken;
        _local->UserId = welcome->UserId;
        Connected.Invoke();
    } else if (std::holds_alternative<RoomRules::JoinedLobby>(notice)) {
        _inLobby = true;
        JoinedLobby.Invoke();
    } else if (const auto* list = std::get_if<RoomRules::RoomList>(&notice)) {
        _roomList.clear();
        for (const LobbyRoom& room : list->Rooms) _roomList.push_back(ToInfo(room));
        RoomListUpdated.Invoke(_roomList);
    } else if (const auto* update = std::get_if<RoomListUpdate>(&notice)) {
        for (const std::string& name : update->Removed)
            std::erase_if(_roomList, [&](const RealtimeRoomInfo& room) { return room.Name == name; });
        for (const LobbyRoom& room : update->Changed) {
            auto found = std::find_if(_roomList.begin(), _roomList.end(),
                                      [&](const RealtimeRoomInfo& info) { return info.Name == room.Name; });
            if (found == _roomList.end())
                _roomList.push_back(ToInfo(room));
            else
                *found = ToInfo(room);
        }
        RoomListUpdated.Invoke(_roomList);
    } else if (const auto* joined = std::get_if<RoomRules::JoinedRoom>(&notice)) {
        const bool wasInLobby = _inLobby;
        _inLobby = false;
        _roomList.clear();
        auto room = std::make_shared<RealtimeRoom>();
        room->Name = joined->Room.Name;
        room->MaxPlayers = joined->Room.MaxPlayers;
        room->IsOpen = joined->Room.IsOpen;
        room->IsVisible = joined->Room.IsVisible;
        room->CustomProperties = joined->Room.CustomProperties;
        room->MasterClientId = joined->Room.MasterActorNumber;
        _room = std::move(room);
        _players.clear();
        _local->ActorNumber = joined->ActorNumber;
        for (const RoomRules::Participant& participant : joined->Room.Players) {
            if (participant.ActorNumber == joined->ActorNumber) {
                _local->CustomProperties = participant.CustomProperties;
                _players.push_back(_local);
            } else {
                _players.push_back(Record(participant));
            }
        }
        RebuildRoom();
        if (wasInLobby) LeftLobby.Invoke();
        if (joined->Created) CreatedRoom.Invoke();
        JoinedRoom.Invoke();
    } else if (const auto* failed = std::get_if<OperationFailed>(&notice)) {
        const RealtimeErrorCode code = ToErrorCode(failed->Code);
        switch (failed->Which) {
        case Operation::JoinRandom: JoinRandomFailed.Invoke(code, failed->Message); break;
        case Operation::Create: CreateRoomFailed.Invoke(code, failed->Message); break;
        case Operation::Join: JoinRoomFailed.Invoke(code, failed->Message); break;
        default:
            LogWarning(std::string("Realtime: ") + OperationName(failed->Which) + " refused: " +
                       failed->Message);
            break;
        }
    } else if (std::holds_alternative<RoomRules::LeftRoom>(notice)) {
        _room.reset();
        _players.clear();
        _local->ActorNumber = 0;
        LeftRoom.Invoke();
    } else if (const auto* entered = std::get_if<PlayerEntered>(&notice)) {
        if (!_room) return;
        auto record = Record(entered->Player);
        _players.push_back(record);
        RebuildRoom();
        PlayerEnteredRoom.Invoke(record);
    } else if (const auto* left = std::get_if<PlayerLeft>(&notice)) {
        if (!_room) return;
        auto record = Participant(left->ActorNumber);
        if (!record) return;
        std::erase(_players, record);
        RebuildRoom();
        PlayerLeftRoom.Invoke(record);
    } else if (const auto* master = std::get_if<MasterSwitched>(&notice)) {
        if (!_room) return;
        _room->MasterClientId = master->ActorNumber;
        RebuildRoom();
        MasterClientSwitched.Invoke(Participant(master->ActorNumber));
    } else if (const auto* open = std::get_if<RoomRules::RoomOpenChanged>(&notice)) {
        if (!_room) return;
        _room->IsOpen = open->IsOpen;
        RebuildRoom();
        RoomOpenChanged.Invoke(open->IsOpen);
    } else if (const auto* changed = std::get_if<PropertiesChanged>(&notice)) {
        std::shared_ptr<RealtimePlayer> record =
            changed->ActorNumber == 0 ? _local : Participant(changed->ActorNumber);
        if (!record) return;
        // The local record already holds its own change; merging again is harmless.
        MergeProperties(*record, changed->Changed);
        PlayerPropertiesUpdated.Invoke(record, changed->Changed);
    } else if (const auto* event = std::get_if<EventRaised>(&notice)) {
        EventReceived.Invoke(event->Code, event->Content, event->Sender);
    } else if (const auto* friends = std::get_if<FriendList>(&notice)) {
        std::vector<RealtimeFriendInfo> list;
        for (const FriendInfo& entry : friends->Friends)
            list.push_back({entry.UserId, entry.IsOnline, !entry.Room.empty(), entry.Room});
        FriendListUpdated.Invoke(list);
    } else if (const auto* refused = std::get_if<RoomRules::EventRefused>(&notice)) {
        LogWarning("Realtime: event " + std::to_string(refused->Code) + " refused (" + refused->Reason +
                   "): " + refused->Message);
        EventRefused.Invoke(*refused);
    } else if (const auto* started = std::get_if<RoomRules::MatchStarted>(&notice)) {
        MatchStarted.Invoke(*started);
    } else if (const auto* result = std::get_if<RoomRules::MatchResult>(&notice)) {
        MatchEnded.Invoke(*result);
    }
}

}  // namespace Platform
