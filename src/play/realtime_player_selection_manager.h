#pragma once
// Matchmaking in the PlayerSelection scene: a two-seat room of the realtime service for the
// chosen stake group and rule variant, then the three-step handshake in which both devices
// pay half the stake and the master client draws the colours.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game_data/economy/game_room_group_info.h"
#include "platform/engine/component.h"
#include "platform/realtime/realtime_client.h"
#include "play/online_services.h"
#include "play/realtime_subscription.h"
#include "shell/event.h"
#include "shell/flow/game_start_up_data.h"
#include "shell/flow/player_selection_start_up_data.h"

namespace Game {

// The two room properties: set when a room is made, listed in the lobby, and the filter of
// a random join. "BoardSize" carries the rule variant's id (not a number).
struct CommonProperties {
    static constexpr const char* GAME_ROOM_KEY = "GameRoomGroupId";
    static constexpr const char* RULE_KEY = "BoardSize";
};

// From its first frame: waits for the lobby, then joins a random room of the group and rule
// (or creates one when there is none, or the private / named room of the start-up record).
// The master client closes the room once a second player is in and raises 101; each device
// pays BetAmount / 2 and raises 102; the master, with both ready, draws the colours and
// raises 103, which hands a GameStartUpData to ReceivedGameStart on both devices (in a room
// the server referees, once its matchStarted has come: its colours stand). A device
// that cannot pay never raises 102, and the search screen's time limit takes over.
// Leaving the scene before 103 leaves the room. Without a connection (at the start, after
// CONNECT_WAIT_SECONDS of reconnecting, or lost before 103) there is no search: the scene
// goes back to the main menu (GiveUpUnreachable). Main thread only.
class RealtimePlayerSelectionManager : public Engine::Component {
public:
    static constexpr std::int32_t EVENT_START_CODE = 100;
    static constexpr std::int32_t MATCH_DONE_EVENT = 101;
    static constexpr std::int32_t GAME_READY_EVENT = 102;
    static constexpr std::int32_t GAME_START_EVENT = 103;
    static constexpr int MAX_PLAYERS = 2;
    // A failed room creation is tried again after this long (each time, without limit).
    static constexpr float CREATE_RETRY_SECONDS = 1;
    // A search opened while the connection is down waits this long for it to come back
    // (a reconnection is started at once), then gives up.
    static constexpr float CONNECT_WAIT_SECONDS = 5;
    // After 103 in a refereed room the match opens once the server's matchStarted names the
    // colours; without it this long, with the colours of 103.
    static constexpr float MATCH_START_WAIT_SECONDS = 10;
    static constexpr const char* UNREACHABLE_WARNING =
        "The realtime service cannot be reached: the search is given up";

    // The content of 103: who the colour is meant for (the master client) and the colour.
    struct GameStartEventData {
        std::int32_t _realtimeId = 0;
        std::int32_t _unitType = 0;
        std::int32_t RealtimeId() const { return _realtimeId; }
        std::int32_t UnitType() const { return _unitType; }

        // {"_realtimeId":..,"_unitType":..}, compact.
        std::string ToJson() const;
        // A missing member reads as 0; a text that is not such an object gives nothing.
        static std::optional<GameStartEventData> FromJson(const std::string& text);
    };

    explicit RealtimePlayerSelectionManager(OnlineServices online) : _online(std::move(online)) {
        if (!_online.realtime)
            _online.realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
    }

    static Engine::Handle<RealtimePlayerSelectionManager> Instance();
    static inline Event<const GameStartUpData&> ReceivedGameStart;

    Event<const std::string&> CreatedRoom;

    std::shared_ptr<const IGameRoomGroupInfo> GameRoomGroupInfo() const {
        return _gameRoomGroupInfo;
    }
    bool IsPrivateRoom() const { return _isPrivateRoom; }
    bool GameStarting() const { return _gameStarting; }
    Platform::RealtimeRoomHandle Room() const;
    Platform::RealtimePlayerHandle Player() const;

    void Join();
    void Join(const std::string& roomName);
    void CreateRoom(bool visible);
    void LeaveRoom();
    // Leaves the room when in one.
    void Terminate();
    // A search that could only end against the computer, because the service is out of
    // reach, is not made: back to the main menu, which `network` tells why. Once per scene.
    static void GiveUpUnreachable(const Engine::Handle<RealtimeNetworkManager>& network);

    // This device's colour: the server's (matchStarted) where it names this actor, else the
    // drawn one; a disagreement is logged.
    static ::UnitType ColourForThisDevice(::UnitType drawn,
                                          const std::optional<Platform::RealtimeMatchStart>& server,
                                          int localActor);

    // The event entry point: 101 to 103; every other code is ignored.
    void OnEvent(std::uint8_t code, const Platform::RealtimeEventContent& content, int sender);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Routine Run();
    Platform::RealtimeProperties RoomProperties() const;
    // A new room of the search: two seats, the search's properties, both listed in the lobby.
    Platform::RealtimeRoomOptions NewRoomOptions(bool visible) const;
    void OnPlayerEnteredRoom(const Platform::RealtimePlayerHandle& player);
    void HandleMatchDone();
    void HandleGameReady(int sender);
    void HandleGameStart(const Platform::RealtimeEventContent& content);
    bool ExpectsMatchStart() const;
    // Hands the start to ReceivedGameStart (once).
    void OpenMatch();
    // The server ended the match before it started (a stake it could not hold).
    void CallOff(const Platform::RealtimeMatchResult& result);
    void Raise(std::int32_t code, const Platform::RealtimeEventContent& content);
    int LocalActor() const;

    OnlineServices _online;
    std::shared_ptr<const IGameRoomGroupInfo> _gameRoomGroupInfo;
    std::vector<int> _readyPlayers;
    bool _isPrivateRoom = false;
    bool _gameStarting = false;
    bool _paying = false;
    bool _matchOpened = false;
    ::UnitType _drawnColour = ::UnitType::Black;
    std::unique_ptr<RealtimeSubscription> _subscription;

    static inline Engine::Handle<RealtimePlayerSelectionManager> _instance;
};

}  // namespace Game
