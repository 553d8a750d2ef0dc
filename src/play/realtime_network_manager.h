#pragma once
// Keeps the app connected to the realtime room service once the player has logged in.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/realtime/realtime_client.h"
#include "shell/event.h"
#include "shell/singleton.h"
#include "shell/task_action.h"

namespace Game {

// One persistent instance. CONNECT_DELAY seconds after a login it connects to the service
// (the login has handed over the credentials by then) with GAME_VERSION, and once
// connected publishes the account's id and avatar address as the local participant's
// BackendId and "Avatar". A log-out disconnects. Its state is class-level, so matchmaking,
// the room lists and the match reach it without the instance. Main thread only.
//
// The connect step runs once per login: a log-out disconnects and makes the next login
// connect again (online play needs the connection).
//
// A connection that ends by itself (the client gave up resuming it, the server restarted or
// cannot be reached) is made again: RECONNECT_FIRST_DELAY seconds later, then twice as long
// after each failed attempt up to RECONNECT_MAX_DELAY, until it holds or the player logs
// out. ReconnectNow (the online button, the search screen) tries at once.
class RealtimeNetworkManager : public Singleton<RealtimeNetworkManager> {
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

    // A new persistent object "RealtimeNetworkManager" (the registered one when it exists).
    static Engine::Handle<RealtimeNetworkManager> Create();

    static bool Connected();
    // The local participant; empty before the first connection.
    static Platform::RealtimePlayerHandle Player();
    // The lobby's current room list.
    static std::vector<Platform::RealtimeRoomInfo> Rooms();
    static std::vector<Platform::RealtimeRoomInfo> GetAllRoomInfos() { return Rooms(); }
    // The last friend lookup's answer; empty before the first one.
    static const std::vector<Platform::RealtimeFriendInfo>& Friends() { return _friends; }

    static bool Initialized() { return _initialized; }
    static void SetInitialized(bool value) {
        _initialized = value;
        if (!value) ResetReconnection();
    }

    static ConnectionState State() { return _state; }
    // The wait before the reconnection attempt now scheduled; 0 when none is.
    static float ReconnectDelay() {
        auto self = Instance();
        return self && self->IsInvoking(RECONNECT_INVOKE) ? _scheduledDelay : 0;
    }
    // After a login that wants the connection (not offline): connects at once when it is
    // down, with the backoff started afresh. Nothing when connected or already connecting.
    static void ReconnectNow();
    // Set when a search screen had to give up because the service was out of reach; the
    // main menu takes it once to say so.
    static void SetUnreachableNotice() { _unreachableNotice = true; }
    static bool TakeUnreachableNotice() { return std::exchange(_unreachableNotice, false); }

    // Connects once (until the next log-out).
    static void Init();
    void InitLater() { Init(); }
    // Keeps the tasks for this connection's answers, sets the nickname to the account's
    // name, and connects unless the client is connected already.
    static void Connect(ErrorTask connectionCompleteOrFailed = nullptr,
                        ErrorTask joinedLobbyOrFailed = nullptr);
    static void Disconnect();
    // Which of these account ids are online; a second lookup before the answer replaces
    // the first one's task.
    static void GetFriendList(const std::vector<std::string>& friendBackendIds,
                              FriendsTask completed);

    static inline Event<> JoinedLobby;
    static inline Event<> ConnectedToRealtime;
    static inline Event<> DisconnectedFromRealtime;
    static inline Event<> LeftLobby;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ReactToLogin();
    static void OnConnected();
    static void OnDisconnected(Platform::RealtimeDisconnectCause cause);
    static void OnJoinedLobby();
    static void OnFriendListUpdated(const std::vector<Platform::RealtimeFriendInfo>& friends);
    static void ScheduleReconnect();
    static void Reconnect();
    static void ResetReconnection();

    struct Listening;
    std::shared_ptr<Listening> _listening;
    EventToken _loggedInToken = 0;
    EventToken _loggedOutToken = 0;

    static inline bool _initialized = false;
    static inline ConnectionState _state = ConnectionState::Offline;
    static inline float _reconnectDelay = RECONNECT_FIRST_DELAY;  // for the next schedule
    static inline float _scheduledDelay = 0;
    static inline bool _unreachableNotice = false;
    static inline ErrorTask _connectOrFailedCallback;
    static inline ErrorTask _joinedLobbyOrFailedCallback;
    static inline FriendsTask _findFriendsCallback;
    static inline std::vector<Platform::RealtimeFriendInfo> _friends;
};

}  // namespace Game
