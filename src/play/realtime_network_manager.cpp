#include "play/realtime_network_manager.h"

#include <algorithm>

#include "account/auth_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "play/participant_properties.h"
#include "play/realtime_subscription.h"

namespace Game {

struct RealtimeNetworkManager::Listening {
    explicit Listening(const std::shared_ptr<Platform::IRealtimeClient>& client)
        : subscription(client) {}
    RealtimeSubscription subscription;
};

RealtimeNetworkManager::RealtimeNetworkManager(std::shared_ptr<Platform::IRealtimeClient> client)
    : _client(client ? std::move(client)
                     : std::make_shared<Platform::DisconnectedRealtimeClient>()) {}

Engine::Handle<RealtimeNetworkManager> RealtimeNetworkManager::Create(
    std::shared_ptr<Platform::IRealtimeClient> client) {
    return Engine::SceneObject::Create("RealtimeNetworkManager")
        ->AddComponent<RealtimeNetworkManager>(std::move(client));
}

bool RealtimeNetworkManager::Connected() const {
    return _client->IsConnected();
}

Platform::RealtimePlayerHandle RealtimeNetworkManager::Player() const {
    return _client->LocalPlayer();
}

std::vector<Platform::RealtimeRoomInfo> RealtimeNetworkManager::Rooms() const {
    return _client->RoomList();
}

void RealtimeNetworkManager::Awake() {
    sceneObject().DontDestroyOnLoad();
}

void RealtimeNetworkManager::OnEnable() {
    _listening = std::make_shared<Listening>(_client);
    auto& subscription = _listening->subscription;
    using Client = Platform::IRealtimeClient;
    auto self = SelfAs<RealtimeNetworkManager>();
    subscription.Add(&Client::Connected, [self] {
        if (self) self->OnConnected();
    });
    subscription.Add(&Client::Disconnected, [self](Platform::RealtimeDisconnectCause cause) {
        if (self) self->OnDisconnected(cause);
    });
    subscription.Add(&Client::JoinedLobby, [self] {
        if (self) self->OnJoinedLobby();
    });
    subscription.Add(&Client::LeftLobby, [self] {
        if (self) self->LeftLobby.Invoke();
    });
    subscription.Add(&Client::FriendListUpdated,
                     [self](const std::vector<Platform::RealtimeFriendInfo>& friends) {
                         if (self) self->OnFriendListUpdated(friends);
                     });

    // The login's credentials go to this manager's client as soon as they come.
    Auth::AuthManager::ApplyRealtimeCredentials(*_client);
    _credentialsToken = Auth::AuthManager::RealtimeCredentialsChanged.Add([self] {
        if (self) Auth::AuthManager::ApplyRealtimeCredentials(self->Client());
    });
    if (Auth::AuthManager::Player()) ReactToLogin();
    _loggedInToken = Auth::AuthManager::LoggedIn.Add([self] {
        if (self) self->ReactToLogin();
    });
    _loggedOutToken = Auth::AuthManager::LoggedOut.Add([self] {
        if (!self) return;
        self->Disconnect();
        self->SetInitialized(false);
    });
}

void RealtimeNetworkManager::OnDisable() {
    _listening.reset();
    Auth::AuthManager::LoggedIn.Remove(_loggedInToken);
    Auth::AuthManager::LoggedOut.Remove(_loggedOutToken);
    Auth::AuthManager::RealtimeCredentialsChanged.Remove(_credentialsToken);
    _loggedInToken = _loggedOutToken = _credentialsToken = 0;
}

void RealtimeNetworkManager::ReactToLogin() {
    auto self = SelfAs<RealtimeNetworkManager>();
    Invoke(
        INIT_LATER_INVOKE,
        [self] {
            if (self) self->InitLater();
        },
        CONNECT_DELAY);
}

void RealtimeNetworkManager::Init() {
    if (_initialized) return;
    // Offline there are no credentials: the service would refuse the connection anyway.
    if (Auth::AuthManager::CurrentOrLastLoginMethod() == Auth::LoginMethod::Offline) return;
    _initialized = true;
    _state = _client->IsConnected() ? ConnectionState::Connected : ConnectionState::Connecting;
    Connect();
}

void RealtimeNetworkManager::ResetReconnection() {
    _reconnectDelay = RECONNECT_FIRST_DELAY;
    _state = ConnectionState::Offline;
    CancelInvoke(RECONNECT_INVOKE);
}

void RealtimeNetworkManager::ScheduleReconnect() {
    if (!_initialized) return;
    _state = ConnectionState::Down;
    if (IsInvoking(RECONNECT_INVOKE)) return;
    const float delay = _scheduledDelay = _reconnectDelay;
    _reconnectDelay = std::min(RECONNECT_MAX_DELAY, _reconnectDelay * 2);
    Platform::Log("Realtime: connecting again in " + std::to_string(int(delay)) + " s");
    auto self = SelfAs<RealtimeNetworkManager>();
    Invoke(
        RECONNECT_INVOKE,
        [self] {
            if (self) self->Reconnect();
        },
        delay);
}

void RealtimeNetworkManager::Reconnect() {
    if (!_initialized || !Auth::AuthManager::Player()) return;
    if (_client->IsConnected() || _state == ConnectionState::Connecting) return;
    _state = ConnectionState::Connecting;
    Connect();
}

void RealtimeNetworkManager::ReconnectNow() {
    if (!_initialized) {
        // Not connected since the login yet (its delay still runs): connect now instead.
        if (Auth::AuthManager::Player()) Init();
        return;
    }
    if (_client->IsConnected() || _state == ConnectionState::Connecting) return;
    CancelInvoke(RECONNECT_INVOKE);
    _reconnectDelay = RECONNECT_FIRST_DELAY;
    Reconnect();
}

void RealtimeNetworkManager::Connect(ErrorTask connectionCompleteOrFailed,
                                     ErrorTask joinedLobbyOrFailed) {
    _connectOrFailedCallback = std::move(connectionCompleteOrFailed);
    _joinedLobbyOrFailedCallback = std::move(joinedLobbyOrFailed);
    auto& client = *_client;
    if (const Model::PlayerPtr& account = Auth::AuthManager::Player())
        client.SetLocalNickName(account->Name());
    if (!client.IsConnected()) client.Connect(GAME_VERSION);
}

void RealtimeNetworkManager::Disconnect() {
    _state = ConnectionState::Offline;
    _client->Disconnect();
}

void RealtimeNetworkManager::GetFriendList(const std::vector<std::string>& friendBackendIds,
                                           FriendsTask completed) {
    _findFriendsCallback = std::move(completed);
    if (!_client->FindFriends(friendBackendIds) && _findFriendsCallback) {
        // Not connected: no answer would ever come.
        auto task = std::exchange(_findFriendsCallback, nullptr);
        task->Invoke({}, ErrorOpt("The realtime service is not connected"));
    }
}

void RealtimeNetworkManager::OnConnected() {
    _state = ConnectionState::Connected;
    _reconnectDelay = RECONNECT_FIRST_DELAY;
    Platform::RealtimePlayerHandle local = Player();
    Platform::Log("Connected to the realtime service as " +
                  (local ? local->NickName : std::string("?")));
    if (const Model::PlayerPtr& account = Auth::AuthManager::Player()) {
        ::ExtensionFunctions::SetBackendId(*_client, local, account->Id());
        ::ExtensionFunctions::SetAvatarUrl(*_client, local, account->AvatarUrl());
    }
    if (auto task = std::exchange(_connectOrFailedCallback, nullptr)) task->Invoke(std::nullopt);
    ConnectedToRealtime.Invoke();
}

void RealtimeNetworkManager::OnDisconnected(Platform::RealtimeDisconnectCause cause) {
    const std::string name = Platform::RealtimeDisconnectCauseName(cause);
    Platform::Log("Disconnected from the realtime service: " + name);
    if (auto task = std::exchange(_connectOrFailedCallback, nullptr)) task->Invoke(name);
    // A connection that failed before the lobby never reaches it.
    if (auto task = std::exchange(_joinedLobbyOrFailedCallback, nullptr)) task->Invoke(name);
    // Only a disconnect we asked for stays down; anything else is made good by itself.
    if (cause == Platform::RealtimeDisconnectCause::DisconnectByClientLogic)
        _state = ConnectionState::Offline;
    else
        ScheduleReconnect();
    DisconnectedFromRealtime.Invoke();
}

void RealtimeNetworkManager::OnJoinedLobby() {
    if (auto task = std::exchange(_joinedLobbyOrFailedCallback, nullptr))
        task->Invoke(std::nullopt);
    JoinedLobby.Invoke();
}

void RealtimeNetworkManager::OnFriendListUpdated(
    const std::vector<Platform::RealtimeFriendInfo>& friends) {
    _friends = friends;
    if (auto task = std::exchange(_findFriendsCallback, nullptr))
        task->Invoke(friends, std::nullopt);
}

}  // namespace Game
