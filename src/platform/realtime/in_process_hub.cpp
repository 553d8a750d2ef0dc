#include "platform/realtime/in_process_hub.h"

#include "platform/services/main_thread_queue.h"

namespace Platform {

std::shared_ptr<InProcessRealtimeHub> InProcessRealtimeHub::Make(Settings settings) {
    return std::shared_ptr<InProcessRealtimeHub>(new InProcessRealtimeHub(std::move(settings)));
}

InProcessRealtimeHub::InProcessRealtimeHub(Settings settings)
    : _settings(std::move(settings)), _lobby(_settings.Limits) {}

std::shared_ptr<InProcessRealtimeClient> InProcessRealtimeHub::NewClient() {
    return std::make_shared<InProcessRealtimeClient>(shared_from_this());
}

RoomRules::ClientId InProcessRealtimeHub::Attach(const std::shared_ptr<InProcessRealtimeClient>& client) {
    const RoomRules::ClientId id = ++_lastId;
    _clients[id] = client;
    return id;
}

void InProcessRealtimeHub::ExpireLostSeats() {
    Dispatch(_lobby.Expire(RoomRules::Clock::now()));
}

// Each notice reaches its client on a later drain of the main-thread queue, in the order the
// rules produced them, and only while that client is still on the same connection.
void InProcessRealtimeHub::Dispatch(const RoomRules::Deliveries& deliveries) {
    if (deliveries.empty()) return;
    for (const RoomRules::Delivery& delivery : deliveries) {
        auto found = _clients.find(delivery.To);
        if (found == _clients.end()) continue;
        std::weak_ptr<InProcessRealtimeClient> weak = found->second;
        MainThread().Post([weak, delivery] {
            auto client = weak.lock();
            if (client && client->_id == delivery.To) client->Receive(delivery);
        });
    }
}

InProcessRealtimeClient::InProcessRealtimeClient(std::shared_ptr<InProcessRealtimeHub> hub)
    : _hub(std::move(hub)) {}

void InProcessRealtimeClient::Receive(const RoomRules::Delivery& delivery) {
    if (delivery.Sequence != 0) {
        if (delivery.Sequence <= _lastSequence) return;  // had it before the drop
        _lastSequence = delivery.Sequence;
    }
    Apply(delivery.Message);
}

void InProcessRealtimeClient::Send(Request request) {
    if (_dropped) {
        _held.push_back(std::move(request));
        return;
    }
    if (_id != 0) _hub->Dispatch(request(_id));
}

InProcessRealtimeClient::~InProcessRealtimeClient() {
    if (_id == 0) return;
    _hub->Detach(_id);
    _hub->Dispatch(_hub->_lobby.Disconnect(_id));
}

void InProcessRealtimeClient::Refuse(RealtimeDisconnectCause cause) {
    std::weak_ptr<InProcessRealtimeClient> weak = weak_from_this();
    MainThread().Post([weak, cause] {
        if (auto client = weak.lock()) client->ConnectionEnded(cause);
    });
}

bool InProcessRealtimeClient::Connect(const std::string& gameVersion) {
    if (_id != 0 || _dropped) return false;
    if (_hub->_down) {
        Refuse(RealtimeDisconnectCause::ExceptionOnConnect);
        return true;
    }
    const RealtimeAuthValues& auth = AuthValues();
    auto token = auth.Parameters.find("token");
    const std::string userId = auth.UserId;
    if (token == auth.Parameters.end() || token->second.empty() || userId.empty()) {
        Refuse(RealtimeDisconnectCause::InvalidAuthentication);
        return true;
    }
    const auto& check = _hub->_settings.CheckToken;
    if (check && !check(userId, token->second)) {
        Refuse(RealtimeDisconnectCause::InvalidAuthentication);
        return true;
    }
    if (gameVersion != _hub->_settings.GameVersion) {
        Refuse(RealtimeDisconnectCause::InvalidGameVersion);
        return true;
    }
    _id = _hub->Attach(shared_from_this());
    _lastSequence = 0;
    _hub->Dispatch(_hub->_lobby.Connect(_id, userId, NickName(), LocalPlayer()->CustomProperties));
    return true;
}

void InProcessRealtimeClient::Disconnect() {
    if (_dropped) {
        // Gone on purpose during a drop: the kept seat goes at once.
        _dropped = false;
        _held.clear();
        _hub->Dispatch(_hub->_lobby.Disconnect(_droppedId));
        Refuse(RealtimeDisconnectCause::DisconnectByClientLogic);
        return;
    }
    if (_id == 0) return;
    const RoomRules::ClientId id = _id;
    _id = 0;
    _hub->Detach(id);
    _hub->Dispatch(_hub->_lobby.Disconnect(id));
    Refuse(RealtimeDisconnectCause::DisconnectByClientLogic);
}

void InProcessRealtimeClient::DropConnection() {
    if (_id == 0 || _dropped) return;
    _droppedId = _id;
    _id = 0;  // what is still on its way is lost with the connection
    _dropped = true;
    _hub->Detach(_droppedId);
    _hub->Dispatch(_hub->_lobby.Drop(_droppedId, RoomRules::Clock::now()));
}

bool InProcessRealtimeClient::ResumeConnection() {
    if (!_dropped) return false;
    _dropped = false;
    std::vector<Request> held = std::move(_held);
    _held.clear();
    // A seat whose window has passed is freed first, so the others hear that it left.
    _hub->ExpireLostSeats();
    const RoomRules::ClientId id = _hub->Attach(shared_from_this());
    auto resumed = _hub->_lobby.Resume(id, AuthValues().UserId, ResumeToken(), _lastSequence,
                                       RoomRules::Clock::now());
    if (!resumed) {
        _hub->Detach(id);
        Refuse(RealtimeDisconnectCause::ClientTimeout);
        return false;
    }
    _id = id;
    _hub->Dispatch(*resumed);
    for (Request& request : held) _hub->Dispatch(request(_id));
    return true;
}

void InProcessRealtimeClient::LoseConnection() {
    if (_dropped) {
        _dropped = false;
        _held.clear();
        Refuse(RealtimeDisconnectCause::ClientTimeout);
        return;
    }
    if (_id == 0) return;
    const RoomRules::ClientId id = _id;
    _id = 0;
    _hub->Detach(id);
    _hub->Dispatch(_hub->_lobby.Drop(id, RoomRules::Clock::now()));
    Refuse(RealtimeDisconnectCause::ClientTimeout);
}

bool InProcessRealtimeClient::SendProperties(const RealtimeProperties& properties) {
    _hub->ExpireLostSeats();
    if (_id == 0 && !_dropped) return false;
    Send([this, properties](RoomRules::ClientId id) { return _hub->_lobby.SetProperties(id, properties); });
    return true;
}

bool InProcessRealtimeClient::JoinRandomRoom(const RealtimeProperties& expectedProperties,
                                             int expectedMaxPlayers) {
    _hub->ExpireLostSeats();
    if (!IsConnected() || InRoom()) return false;
    Send([this, expectedProperties, expectedMaxPlayers](RoomRules::ClientId id) {
        return _hub->_lobby.JoinRandom(id, expectedProperties, expectedMaxPlayers);
    });
    return true;
}

bool InProcessRealtimeClient::JoinRandomOrCreateRoom(const RealtimeProperties& expectedProperties,
                                                     int expectedMaxPlayers,
                                                     const RealtimeRoomOptions& createIfNone) {
    _hub->ExpireLostSeats();
    if (!IsConnected() || InRoom()) return false;
    const RoomRules::RoomOptions options = RulesOptions(createIfNone);
    Send([this, expectedProperties, expectedMaxPlayers, options](RoomRules::ClientId id) {
        return _hub->_lobby.JoinRandom(id, expectedProperties, expectedMaxPlayers, &options);
    });
    return true;
}

bool InProcessRealtimeClient::CreateRoom(const std::string& roomName, const RealtimeRoomOptions& options) {
    if (!IsConnected() || InRoom()) return false;
    Send([this, roomName, rules = RulesOptions(options)](RoomRules::ClientId id) {
        return _hub->_lobby.Create(id, roomName, rules);
    });
    return true;
}

bool InProcessRealtimeClient::JoinRoom(const std::string& roomName) {
    _hub->ExpireLostSeats();
    if (!IsConnected() || InRoom()) return false;
    Send([this, roomName](RoomRules::ClientId id) { return _hub->_lobby.Join(id, roomName); });
    return true;
}

bool InProcessRealtimeClient::LeaveRoom() {
    _hub->ExpireLostSeats();
    if (!InRoom()) return false;
    Send([this](RoomRules::ClientId id) { return _hub->_lobby.Leave(id); });
    return true;
}

bool InProcessRealtimeClient::SetRoomOpen(bool open) {
    if (!InRoom() || !IsMasterClient()) return false;
    Send([this, open](RoomRules::ClientId id) { return _hub->_lobby.SetOpen(id, open); });
    return true;
}

bool InProcessRealtimeClient::RaiseEvent(std::uint8_t code, const RealtimeEventContent& content) {
    _hub->ExpireLostSeats();
    if (!InRoom()) return false;
    Send([this, code, content](RoomRules::ClientId id) {
        return _hub->_lobby.RaiseEvent(id, code, content);
    });
    return true;
}

bool InProcessRealtimeClient::FindFriends(const std::vector<std::string>& userIds) {
    if (!IsConnected()) return false;
    Send([this, userIds](RoomRules::ClientId id) {
        std::set<std::string> friends;
        if (_hub->_settings.FriendsOf) friends = _hub->_settings.FriendsOf(AuthValues().UserId);
        return _hub->_lobby.FindFriends(id, userIds, friends);
    });
    return true;
}

}  // namespace Platform
