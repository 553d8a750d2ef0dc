#include "play/realtime_network_manager.h"

#include "account/auth_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "play/participant_properties.h"
#include "play/realtime_subscription.h"

namespace Game {

struct RealtimeNetworkManager::Listening {
    RealtimeSubscription subscription;
};

Engine::Handle<RealtimeNetworkManager> RealtimeNetworkManager::Create() {
    if (auto existing = Instance()) return existing;
    return Engine::SceneObject::Create("RealtimeNetworkManager")
        ->AddComponent<RealtimeNetworkManager>();
}

bool RealtimeNetworkManager::Connected() {
    return Platform::RealtimeClient().IsConnected();
}

Platform::RealtimePlayerHandle RealtimeNetworkManager::Player() {
    return Platform::RealtimeClient().LocalPlayer();
}

std::vector<Platform::RealtimeRoomInfo> RealtimeNetworkManager::Rooms() {
    return Platform::RealtimeClient().RoomList();
}

void RealtimeNetworkManager::Awake() {
    Singleton<RealtimeNetworkManager>::Awake();
}

void RealtimeNetworkManager::OnEnable() {
    if (!IsInstance()) return;
    _listening = std::make_shared<Listening>();
    auto& subscription = _listening->subscription;
    using Client = Platform::IRealtimeClient;
    subscription.Add(&Client::Connected, [] { OnConnected(); });
    subscription.Add(&Client::Disconnected,
                     [](Platform::RealtimeDisconnectCause cause) { OnDisconnected(cause); });
    subscription.Add(&Client::JoinedLobby, [] { OnJoinedLobby(); });
    subscription.Add(&Client::LeftLobby, [] { LeftLobby.Invoke(); });
    subscription.Add(&Client::FriendListUpdated,
                     [](const std::vector<Platform::RealtimeFriendInfo>& friends) {
                         OnFriendListUpdated(friends);
                     });

    auto self = SelfAs<RealtimeNetworkManager>();
    if (Auth::AuthManager::Player()) ReactToLogin();
    _loggedInToken = Auth::AuthManager::LoggedIn.Add([self] {
        if (self) self->ReactToLogin();
    });
    _loggedOutToken = Auth::AuthManager::LoggedOut.Add([] {
        Disconnect();
        _initialized = false;
    });
}

void RealtimeNetworkManager::OnDisable() {
    _listening.reset();
    Auth::AuthManager::LoggedIn.Remove(_loggedInToken);
    Auth::AuthManager::LoggedOut.Remove(_loggedOutToken);
    _loggedInToken = _loggedOutToken = 0;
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
    Connect();
    _initialized = true;
}

void RealtimeNetworkManager::Connect(ErrorTask connectionCompleteOrFailed,
                                     ErrorTask joinedLobbyOrFailed) {
    _connectOrFailedCallback = std::move(connectionCompleteOrFailed);
    _joinedLobbyOrFailedCallback = std::move(joinedLobbyOrFailed);
    auto& client = Platform::RealtimeClient();
    if (const Model::PlayerPtr& account = Auth::AuthManager::Player())
        client.SetLocalNickName(account->Name());
    if (!client.IsConnected()) client.Connect(GAME_VERSION);
}

void RealtimeNetworkManager::Disconnect() {
    Platform::RealtimeClient().Disconnect();
}

void RealtimeNetworkManager::GetFriendList(const std::vector<std::string>& friendBackendIds,
                                           FriendsTask completed) {
    _findFriendsCallback = std::move(completed);
    if (!Platform::RealtimeClient().FindFriends(friendBackendIds) && _findFriendsCallback) {
        // Not connected: no answer would ever come.
        auto task = std::exchange(_findFriendsCallback, nullptr);
        task->Invoke({}, ErrorOpt("The realtime service is not connected"));
    }
}

void RealtimeNetworkManager::OnConnected() {
    Platform::RealtimePlayerHandle local = Player();
    Platform::Log("Connected to the realtime service as " +
                  (local ? local->NickName : std::string("?")));
    if (const Model::PlayerPtr& account = Auth::AuthManager::Player()) {
        ::ExtensionFunctions::SetBackendId(local, account->Id());
        ::ExtensionFunctions::SetAvatarUrl(local, account->AvatarUrl());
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
