#include "play/realtime_player_selection_manager.h"

#include <algorithm>
#include <utility>

#include "account/auth_manager.h"
#include "content/resource_manager.h"
#include "match_rules/referee/match_wire.h"
#include "platform/engine/runtime.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "play/realtime_network_manager.h"
#include "shell/flow/game_manager.h"

namespace Game {
namespace {

::UnitType Opposite(::UnitType side) {
    return side == ::UnitType::Black ? ::UnitType::White : ::UnitType::Black;
}

const char* UnitTypeName(::UnitType side) {
    return side == ::UnitType::Black ? "Black" : "White";
}

}  // namespace

// --- 103's content ------------------------------------------------------------------------

std::string RealtimePlayerSelectionManager::GameStartEventData::ToJson() const {
    return MatchReferee::EncodeColourDraw({_realtimeId, _unitType});
}

std::optional<RealtimePlayerSelectionManager::GameStartEventData>
RealtimePlayerSelectionManager::GameStartEventData::FromJson(const std::string& text) {
    const std::optional<MatchReferee::ColourDraw> draw = MatchReferee::DecodeColourDraw(text);
    if (!draw) return std::nullopt;
    GameStartEventData data;
    data._realtimeId = draw->RealtimeId;
    data._unitType = draw->UnitType;
    return data;
}

// --- Lifecycle ------------------------------------------------------------------------------

Engine::Handle<RealtimePlayerSelectionManager> RealtimePlayerSelectionManager::Instance() {
    auto* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance
                                              : Engine::Handle<RealtimePlayerSelectionManager>();
}

void RealtimePlayerSelectionManager::Awake() {
    _instance = SelfAs<RealtimePlayerSelectionManager>();
}

void RealtimePlayerSelectionManager::OnDestroy() {
    if (_instance.Get() == this) _instance = {};
}

void RealtimePlayerSelectionManager::OnEnable() {
    auto self = SelfAs<RealtimePlayerSelectionManager>();
    _subscription = std::make_unique<RealtimeSubscription>(_online.realtime);
    using Client = Platform::IRealtimeClient;
    _subscription->Add(
        &Client::EventReceived,
        [self](std::uint8_t code, const Platform::RealtimeEventContent& content, int sender) {
            if (self) self->OnEvent(code, content, sender);
        });
    _subscription->Add(&Client::JoinRandomFailed,
                       [self](Platform::RealtimeErrorCode, const std::string& message) {
                           if (!self) return;
                           Platform::Log("Join random failed (" + message + "): creating a room");
                           self->CreateRoom(true);
                       });
    _subscription->Add(
        &Client::CreateRoomFailed, [self](Platform::RealtimeErrorCode, const std::string& message) {
            if (!self) return;
            Platform::LogWarning("Creating a room failed (" + message + "): trying again");
            // Later, not at once: a service that refuses at once would otherwise spin here.
            self->Invoke(
                "CreateRoom",
                [self] {
                    if (self) self->CreateRoom(true);
                },
                CREATE_RETRY_SECONDS);
        });
    _subscription->Add(&Client::JoinRoomFailed,
                       [](Platform::RealtimeErrorCode, const std::string& message) {
                           Platform::LogWarning("Joining the room failed: " + message);
                       });
    _subscription->Add(&Client::CreatedRoom, [self] {
        if (!self) return;
        const auto room = self->Room();
        const std::string name = room ? room->Name : std::string();
        Platform::Log("Created the room " + name);
        self->CreatedRoom.Invoke(name);
    });
    _subscription->Add(&Client::PlayerEnteredRoom,
                       [self](const Platform::RealtimePlayerHandle& player) {
                           if (self) self->OnPlayerEnteredRoom(player);
                       });
    _subscription->Add(&Client::Disconnected, [self](Platform::RealtimeDisconnectCause) {
        // Lost before the match started: the search could only end against the computer.
        if (self && !self->_gameStarting) GiveUpUnreachable(self->_online.network);
    });
    _subscription->Add(&Client::PlayerLeftRoom, [](const Platform::RealtimePlayerHandle& player) {
        Platform::Log("Player left the room: " + std::to_string(player ? player->ActorNumber : 0));
    });
}

void RealtimePlayerSelectionManager::OnDisable() {
    _subscription.reset();
    if (!_gameStarting && _online.realtime->InRoom()) LeaveRoom();
}

void RealtimePlayerSelectionManager::Start() {
    StartRoutine(Run());
}

Engine::Routine RealtimePlayerSelectionManager::Run() {
    if (!_online.realtime->IsConnected()) {
        if (_online.network) _online.network->ReconnectNow();
        const double until = Engine::Time::time() + CONNECT_WAIT_SECONDS;
        auto back = Engine::Until([client = _online.realtime, until] {
            return client->IsConnected() || Engine::Time::time() >= until;
        });
        co_await back;
        if (!_online.realtime->IsConnected()) {
            GiveUpUnreachable(_online.network);
            co_return;
        }
    }
    const auto data = GameManager::GetAndRemoveLoadedSceneData<PlayerSelectionStartUpData>(
        Scene::PlayerSelection);
    _gameRoomGroupInfo = data.GameRoomGroupInfo;
    if (!_gameRoomGroupInfo) {
        // Opened without a record (by name): search the first group, as the online button does.
        const auto groups = ResourceManager::GameRoomGroupInfos();
        if (!groups.empty())
            _gameRoomGroupInfo = std::make_shared<GameRoomGroupGroupInfo>(groups.front());
    }
    _isPrivateRoom = data.IsPrivateRoom;
    if (data.OnCreatedRoom) CreatedRoom.Add(data.OnCreatedRoom);

    auto ready = Engine::Until([client = _online.realtime] {
        auto& c = *client;
        return c.InLobby() || c.InRoom();
    });
    co_await ready;

    if (data.IsJoinToExistingRoom())
        Join(data.SelectedRoomName);
    else if (_isPrivateRoom)
        CreateRoom(false);
    else
        Join();
}

// --- Rooms ----------------------------------------------------------------------------------

Platform::RealtimeRoomHandle RealtimePlayerSelectionManager::Room() const {
    return _online.realtime->CurrentRoom();
}

Platform::RealtimePlayerHandle RealtimePlayerSelectionManager::Player() const {
    return _online.realtime->LocalPlayer();
}

int RealtimePlayerSelectionManager::LocalActor() const {
    auto local = Player();
    return local ? local->ActorNumber : 0;
}

Platform::RealtimeProperties RealtimePlayerSelectionManager::RoomProperties() const {
    const ::Rule* rule = GameManager::SelectedRule();
    return {{CommonProperties::GAME_ROOM_KEY, _gameRoomGroupInfo ? _gameRoomGroupInfo->Id() : ""},
            {CommonProperties::RULE_KEY, rule ? rule->Id() : ""}};
}

void RealtimePlayerSelectionManager::Join() {
    Platform::Log("Join Random Room");
    // The room that a failed search would create, made in the same step on the service.
    _online.realtime->JoinRandomOrCreateRoom(RoomProperties(), MAX_PLAYERS, NewRoomOptions(true));
}

void RealtimePlayerSelectionManager::Join(const std::string& roomName) {
    _online.realtime->JoinRoom(roomName);
}

void RealtimePlayerSelectionManager::CreateRoom(bool visible) {
    _online.realtime->CreateRoom("", NewRoomOptions(visible));
}

Platform::RealtimeRoomOptions RealtimePlayerSelectionManager::NewRoomOptions(bool visible) const {
    Platform::RealtimeRoomOptions options;
    options.MaxPlayers = MAX_PLAYERS;
    options.IsVisible = visible;
    options.IsOpen = true;
    options.CustomProperties = RoomProperties();
    options.PropertiesListedInLobby = {CommonProperties::GAME_ROOM_KEY, CommonProperties::RULE_KEY};
    return options;
}

void RealtimePlayerSelectionManager::LeaveRoom() {
    _online.realtime->LeaveRoom();
}

void RealtimePlayerSelectionManager::Terminate() {
    if (_online.realtime->InRoom()) LeaveRoom();
}

void RealtimePlayerSelectionManager::GiveUpUnreachable(
    const Engine::Handle<RealtimeNetworkManager>& network) {
    if (Engine::SceneManager::ActiveScene() != ToString(Scene::PlayerSelection)) return;
    // One scene change per frame: the manager and the panel may both give up in the same one.
    static std::pair<unsigned long long, long> givenUpAt{0, -1};  // runtime, frame
    const std::pair<unsigned long long, long> now{Engine::Runtime::Current().Serial(),
                                                  Engine::Time::frameCount()};
    if (givenUpAt == now) return;
    givenUpAt = now;
    Platform::LogWarning(UNREACHABLE_WARNING);
    if (network) network->SetUnreachableNotice();
    GameManager::LoadScene(Scene::MainMenu);
}

void RealtimePlayerSelectionManager::OnPlayerEnteredRoom(
    const Platform::RealtimePlayerHandle& player) {
    auto& client = *_online.realtime;
    const auto room = Room();
    const int count = room ? room->PlayerCount() : 0;
    const bool master = client.IsMasterClient();
    Platform::Log("New Player Connected:" + std::to_string(player ? player->ActorNumber : 0) +
                  " player count: " + std::to_string(count) +
                  " isMasterClient:" + (master ? "True" : "False"));
    if (count == MAX_PLAYERS && master) {
        client.SetRoomOpen(false);
        Raise(MATCH_DONE_EVENT, std::monostate{});
    }
}

// --- The handshake ----------------------------------------------------------------------------

void RealtimePlayerSelectionManager::Raise(std::int32_t code,
                                           const Platform::RealtimeEventContent& content) {
    _online.realtime->RaiseEvent(static_cast<std::uint8_t>(code), content);
    OnEvent(static_cast<std::uint8_t>(code), content, LocalActor());
}

void RealtimePlayerSelectionManager::OnEvent(std::uint8_t code,
                                             const Platform::RealtimeEventContent& content,
                                             int sender) {
    if (code != MATCH_DONE_EVENT && code != GAME_READY_EVENT && code != GAME_START_EVENT) return;
    const auto room = Room();
    if (!room || !room->Player(sender)) {
        Platform::LogWarning("Selection event " + std::to_string(code) +
                             " from outside the room ignored");
        return;
    }
    // 101 and 103 are the master client's to send.
    if (code != GAME_READY_EVENT && sender != room->MasterClientId) {
        Platform::LogWarning("Selection event " + std::to_string(code) +
                             " from a participant that is not the master ignored");
        return;
    }
    switch (code) {
        case MATCH_DONE_EVENT:
            HandleMatchDone();
            break;
        case GAME_READY_EVENT:
            HandleGameReady(sender);
            break;
        default:
            HandleGameStart(content);
            break;
    }
}

void RealtimePlayerSelectionManager::HandleMatchDone() {
    Platform::Log("ReceivedMatchDoneEvent");
    const Model::PlayerPtr& account = Auth::AuthManager::Player();
    if (!account || !_gameRoomGroupInfo || _paying) return;
    _paying = true;  // a repeated 101 must not take the stake twice
    if (Model::Player::ServerOwnsWallet()) {
        // The server takes both stakes itself when its referee starts the match; the game
        // only makes sure it asks for no more than the balance holds.
        if (account->Coins() < _gameRoomGroupInfo->HalfBetAmount()) {
            Platform::LogWarning("The stake could not be paid");
            return;
        }
        Raise(GAME_READY_EVENT, std::monostate{});
        return;
    }
    auto self = SelfAs<RealtimePlayerSelectionManager>();
    account->ConsumeCoins(_gameRoomGroupInfo->HalfBetAmount(), MakeTask<bool>([self](bool paid) {
                              if (!self) return;
                              if (!paid) {
                                  Platform::LogWarning("The stake could not be paid");
                                  return;
                              }
                              self->Raise(GAME_READY_EVENT, std::monostate{});
                          }));
}

void RealtimePlayerSelectionManager::HandleGameReady(int sender) {
    Platform::Log("ReceivedGameReadyEvent");
    if (!_online.realtime->IsMasterClient()) return;
    _readyPlayers.push_back(sender);
    const auto room = Room();
    if (_readyPlayers.size() != 2 || !room || room->PlayerCount() != MAX_PLAYERS) return;
    GameStartEventData data;
    data._realtimeId = LocalActor();
    data._unitType = Platform::RandomRange(0, 2);
    Raise(GAME_START_EVENT, data.ToJson());
}

void RealtimePlayerSelectionManager::HandleGameStart(
    const Platform::RealtimeEventContent& content) {
    const std::string* text = std::get_if<std::string>(&content);
    const auto data = text ? GameStartEventData::FromJson(*text) : std::nullopt;
    if (!data || (data->_unitType != 0 && data->_unitType != 1)) {
        Platform::LogWarning("A game start event that cannot be read was ignored");
        return;
    }
    Platform::Log("ReceivedGameStartEvent");
    if (_gameStarting) return;  // a repeated 103
    _gameStarting = true;
    const int local = LocalActor();
    const auto drawn = static_cast<::UnitType>(data->_unitType);
    _drawnColour = local == data->_realtimeId ? drawn : Opposite(drawn);
    if (!ExpectsMatchStart() || _online.realtime->CurrentMatchStart()) {
        OpenMatch();
        return;
    }
    // The server holds both stakes before it names the colours: the match opens with them.
    auto self = SelfAs<RealtimePlayerSelectionManager>();
    _subscription->Add(&Platform::IRealtimeClient::MatchStarted,
                       [self](const Platform::RealtimeMatchStart&) {
                           if (self) self->OpenMatch();
                       });
    _subscription->Add(&Platform::IRealtimeClient::MatchEnded,
                       [self](const Platform::RealtimeMatchResult& result) {
                           if (self) self->CallOff(result);
                       });
    Invoke(
        "OpenMatch",
        [self] {
            if (!self) return;
            Platform::LogWarning("No matchStarted from the server: the match opens with this device's colours");
            self->OpenMatch();
        },
        MATCH_START_WAIT_SECONDS);
}

bool RealtimePlayerSelectionManager::ExpectsMatchStart() const {
    // The game server referees every room that names a variant and a stake group; the
    // stand-ins that keep the wallet on the device do not.
    const auto room = Room();
    return room && Model::Player::ServerOwnsWallet() &&
           room->CustomProperties.count(CommonProperties::GAME_ROOM_KEY) &&
           room->CustomProperties.count(CommonProperties::RULE_KEY);
}

::UnitType RealtimePlayerSelectionManager::ColourForThisDevice(
    ::UnitType drawn, const std::optional<Platform::RealtimeMatchStart>& server, int localActor) {
    if (!server) return drawn;
    std::optional<::UnitType> theirs;
    if (server->BlackActor == localActor) theirs = ::UnitType::Black;
    if (server->WhiteActor == localActor) theirs = ::UnitType::White;
    if (!theirs) {
        Platform::LogWarning("The server's match names no side for this device (actor " +
                             std::to_string(localActor) + "); the drawn colour is kept");
        return drawn;
    }
    if (*theirs != drawn)
        Platform::LogWarning(std::string("The colour drawn for this device (") + UnitTypeName(drawn) +
                             ") differs from the server's (" + UnitTypeName(*theirs) +
                             "); the server's stands");
    return *theirs;
}

void RealtimePlayerSelectionManager::CallOff(const Platform::RealtimeMatchResult& result) {
    if (_matchOpened) return;
    _matchOpened = true;
    CancelInvoke("OpenMatch");
    Platform::LogWarning("The server called the match off before it started: " + result.Reason +
                         (result.Detail.empty() ? std::string() : " (" + result.Detail + ")"));
    LeaveRoom();
    GameManager::LoadScene(Scene::MainMenu);
}

void RealtimePlayerSelectionManager::OpenMatch() {
    if (_matchOpened) return;
    _matchOpened = true;
    CancelInvoke("OpenMatch");
    if (!ReceivedGameStart.HasListeners()) return;

    const auto room = Room();
    const int local = LocalActor();
    GameStartUpData start;
    start.IsNetworkMode = true;
    start.MyUnitType =
        ColourForThisDevice(_drawnColour, _online.realtime->CurrentMatchStart(), local);
    start.VsPlayer = false;
    start.GameRoomGroupInfo = _gameRoomGroupInfo;
    start.Rule = nullptr;
    start.GameProgress = std::make_shared<::GameProgress>(_online.realtime);
    if (room)
        for (const auto& player : room->Players)
            if (player && player->ActorNumber != local) {
                start.OpponentPlayerData = GameStartUpData::PlayerData::FromRealtimePlayer(player);
                break;
            }
    ReceivedGameStart.Invoke(start);
}

}  // namespace Game
