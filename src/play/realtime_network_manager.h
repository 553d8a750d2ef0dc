#pragma once
// Keeps the app connected to the realtime room service once the player has logged in.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/realtime/realtime_client.h"
#include "shell/event.h"
#include "shell/task_action.h"

namespace Game {

// One persistent instance, which the app makes with its realtime client and hands to the
// scenes (OnlineServices). CONNECT_DELAY seconds after a login it connects to the service
// with GAME_VERSION and the login's credentials, and once connected publishes the account's
// id and avatar address as the local participant's BackendId and "Avatar". A log-out
// disconnects. Main thread only.
//
// The connect step runs once per login: a log-out disconnects and makes the next login
// connect again (online play needs the connection).
//
// A connection that ends by itself (the client gave up resuming it, the server restarted or
// cannot be reached) is made again: RECONNECT_FIRST_DELAY seconds later, then twice as long
// after each failed attempt up to RECONNECT_MAX_DELAY, until it holds or the player logs
// out. ReconnectNow (the online button, the search screen) tries at once.
class RealtimeNetworkManager : public Engine::Component {
public:
    static constexpr const char* GAME_VERSION = "1.0";
    static constexpr float CONNECT_DELAY = 2;
    static constexpr const char* INIT_LATER_INVOKE = "InitLater";
    static constexpr float RECONNECT_FIRST_DELAY = 1;
    static constexpr float RECONNECT_MAX_DELAY = 30;
    static constexpr const char* RECONNECT_INVOKE = "Reconnect";

    // Where the connection stands, for the screens that offer online play.
    enum class ConnectionState : int {
        Offline = 0,  // nobody logged in, an offline player, or before the first connect
        Connecting,   // the first attempt after a login, or a reconnection under way
        Connected,
        Down,  // the last attempt failed; the next one comes after the backoff delay
    };

    // An empty message is success; otherwise the error's message (a connection failure is
    // named by its cause, e.g. "InvalidAuthentication").
    using ErrorOpt = std::optional<std::string>;
    using ErrorTask = TaskActionPtr<ErrorOpt>;
    using FriendsTask = TaskActionPtr<std::vector<Platform::RealtimeFriendInfo>, ErrorOpt>;

    // Null `client` stands for one that never connects.
    explicit RealtimeNetworkManager(std::shared_ptr<Platform::IRealtimeClient> client);

    // A new persistent object "RealtimeNetworkManager" driving `client`.
    static Engine::Handle<RealtimeNetworkManager> Create(
        std::shared_ptr<Platform::IRealtimeClient> client);

    Platform::IRealtimeClient& Client() const { return *_client; }
    const std::shared_ptr<Platform::IRealtimeClient>& SharedClient() const { return _client; }

    bool Connected() const;
    // The local participant; empty before the first connection.
    Platform::RealtimePlayerHandle Player() const;
    // The lobby's current room list.
    std::vector<Platform::RealtimeRoomInfo> Rooms() const;
    // The last friend lookup's answer; empty before the first one.
    const std::vector<Platform::RealtimeFriendInfo>& Friends() const { return _friends; }

    bool Initialized() const { return _initialized; }
    void SetInitialized(bool value) {
        _initialized = value;
        if (!value) ResetReconnection();
    }

    ConnectionState State() const { return _state; }
    // The wait before the reconnection attempt now scheduled; 0 when none is.
    float ReconnectDelay() const { return IsInvoking(RECONNECT_INVOKE) ? _scheduledDelay : 0; }
    // After a login that wants the connection (not offline): connects at once when it is
    // down, with the backoff started afresh. Nothing when connected or already connecting.
    void ReconnectNow();
    // Set when a search screen had to give up because the service was out of reach; the
    // main menu takes it once to say so.
    void SetUnreachableNotice() { _unreachableNotice = true; }
    bool TakeUnreachableNotice() { return std::exchange(_unreachableNotice, false); }

    // Connects once (until the next log-out).
    void Init();
    void InitLater() { Init(); }
    // Keeps the tasks for this connection's answers, sets the nickname to the account's
    // name, and connects unless the client is connected already.
    void Connect(ErrorTask connectionCompleteOrFailed = nullptr,
                 ErrorTask joinedLobbyOrFailed = nullptr);
    void Disconnect();
    // Which of these account ids are online; a second lookup before the answer replaces
    // the first one's task.
    void GetFriendList(const std::vector<std::string>& friendBackendIds, FriendsTask completed);

    Event<> JoinedLobby;
    Event<> ConnectedToRealtime;
    Event<> DisconnectedFromRealtime;
    Event<> LeftLobby;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ReactToLogin();
    void OnConnected();
    void OnDisconnected(Platform::RealtimeDisconnectCause cause);
    void OnJoinedLobby();
    void OnFriendListUpdated(const std::vector<Platform::RealtimeFriendInfo>& friends);
    void ScheduleReconnect();
    void Reconnect();
    void ResetReconnection();

    std::shared_ptr<Platform::IRealtimeClient> _client;
    struct Listening;
    std::shared_ptr<Listening> _listening;
    EventToken _loggedInToken = 0;
    EventToken _loggedOutToken = 0;
    EventToken _credentialsToken = 0;

    bool _initialized = false;
    ConnectionState _state = ConnectionState::Offline;
    float _reconnectDelay = RECONNECT_FIRST_DELAY;  // for the next schedule
    float _scheduledDelay = 0;
    bool _unreachableNotice = false;
    ErrorTask _connectOrFailedCallback;
    ErrorTask _joinedLobbyOrFailedCallback;
    FriendsTask _findFriendsCallback;
    std::vector<Platform::RealtimeFriendInfo> _friends;
};

}  // namespace Game
