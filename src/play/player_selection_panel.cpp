#include "play/player_selection_panel.h"

#include <algorithm>
#include <limits>

#include "account/auth_manager.h"
#include "content/image_task.h"
#include "content/resource_manager.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "play/realtime_player_selection_manager.h"
#include "shell/extension_functions.h"
#include "shell/flow/game_manager.h"

namespace Game {

using Engine::Handle;
using Engine::Image;

namespace {

// Loads `url` and shows it in `image` when it arrives; an empty address changes nothing.
void LoadInto(const std::string& url, Handle<Image> image) {
    if (url.empty()) return;
    ImageTask::Start(url, true, false, [image](ImageTask& task) {
        if (image && task.Sprite()) image->sprite = task.Sprite();
    });
}

}  // namespace

Engine::Vec2 PlayerSelectionPanel::AvatarSize() const {
    const auto& slot = _layout.opponentTarget;
    auto rect =
        slot ? slot->GetComponent<Engine::RectTransform>() : Handle<Engine::RectTransform>();
    return rect ? rect->size : Engine::Vec2{};
}

float PlayerSelectionPanel::TileHeight(const Handle<Image>& tile) const {
    auto rect = tile ? tile->sceneObject().GetComponent<Engine::RectTransform>()
                     : Handle<Engine::RectTransform>();
    return rect ? -rect->RectInParent().y : 0;
}

void PlayerSelectionPanel::SetTileHeight(const Handle<Image>& tile, float height) {
    auto rect = tile ? tile->sceneObject().GetComponent<Engine::RectTransform>()
                     : Handle<Engine::RectTransform>();
    if (!rect) return;
    Engine::Rect r = rect->RectInParent();
    r.y = -height;
    rect->SetRectInParent(r);
}

// --- Lifecycle -------------------------------------------------------------------------------

void PlayerSelectionPanel::Awake() {
    auto self = SelfAs<PlayerSelectionPanel>();
    Invoke(
        FALLBACK_INVOKE,
        [self] {
            if (self) self->StartSinglePlayerIfPlayerNotFound();
        },
        FALLBACK_SECONDS);
    if (_layout.exitBtn)
        _layout.exitBtn->onClick.AddListener([self] {
            if (self) self->OnClickExit();
        });
}

void PlayerSelectionPanel::OnEnable() {
    _gameStartEventData.reset();
    StartRoutine(Carousel());
    auto self = SelfAs<PlayerSelectionPanel>();
    _gameStartToken =
        RealtimePlayerSelectionManager::ReceivedGameStart.Add([self](const GameStartUpData& data) {
            if (self) self->OnReceivedGameStart(data);
        });
    // The back key does what the exit button does.
    _backKeyToken = Engine::Runtime::Current().AddBackKeyListener([self] {
        if (self) self->OnClickExit();
    });
}

void PlayerSelectionPanel::OnDisable() {
    StopAllRoutines();
    RealtimePlayerSelectionManager::ReceivedGameStart.Remove(_gameStartToken);
    _gameStartToken = 0;
    if (_backKeyToken && Engine::Runtime::Exists())
        Engine::Runtime::Current().RemoveBackKeyListener(_backKeyToken);
    _backKeyToken = 0;
}

void PlayerSelectionPanel::Start() {
    StartRoutine(BuildTiles());
}

Engine::Routine PlayerSelectionPanel::BuildTiles() {
    co_await Engine::EndOfFrame();
    const Engine::Vec2 size = AvatarSize();
    const auto sprites = ResourceManager::SampleAvatars();
    for (std::size_t i = 0; i < sprites.size() && _layout.opponentTarget; ++i) {
        Handle<Engine::SceneObject> object = Engine::CreateUiObject(
            "Avatar " + std::to_string(i), _layout.opponentTarget, {0, 0, size.x, size.y});
        Handle<Image> tile = object->AddComponent<Image>();
        tile->sprite = sprites[i];
        tile->preserveAspect = true;
        SetTileHeight(tile, (_layout.spacing + size.y) * static_cast<float>(i));
        _avatarTiles.push_back(tile);
    }
    _tilesBuilt = true;

    const Model::PlayerPtr& account = Auth::AuthManager::Player();
    if (_layout.myNameTxt) _layout.myNameTxt->text = account ? account->Name() : std::string();
    const std::string avatar = account ? account->AvatarUrl() : std::string();
    if (avatar.empty()) {
        if (_layout.myImg) _layout.myImg->sprite = ExtensionFunctions::GetRandom(sprites);
    } else {
        LoadInto(avatar, _layout.myImg);
    }
}

// --- The opponent ------------------------------------------------------------------------------

void PlayerSelectionPanel::OnReceivedGameStart(const GameStartUpData& data) {
    if (_gameStartEventData) return;  // the fallback (or an earlier record) came first
    _gameStartEventData = data;
}

void PlayerSelectionPanel::StartSinglePlayerIfPlayerNotFound() {
    if (_gameStartEventData || _leaving) return;
    if (!_online.realtime->IsConnected()) {
        // Nobody could have been found: no disguised match against the computer.
        _leaving = true;
        RealtimePlayerSelectionManager::GiveUpUnreachable(_online.network);
        return;
    }
    Platform::Log("No opponent found: a match against the computer");
    _online.realtime->LeaveRoom();
    const FakePlayerData fake = ExtensionFunctions::GetRandom(ResourceManager::FakePlayerDatas());
    GameStartUpData data;
    data.IsNetworkMode = false;
    data.MyUnitType = Platform::RandomValue() > 0.5f ? ::UnitType::White : ::UnitType::Black;
    data.VsPlayer = false;
    const auto groups = ResourceManager::GameRoomGroupInfos();
    if (!groups.empty())
        data.GameRoomGroupInfo = std::make_shared<GameRoomGroupGroupInfo>(groups.front());
    data.Rule = nullptr;
    data.GameProgress = std::make_shared<::GameProgress>();
    data.OpponentPlayerData.Name = fake.name;
    data.OpponentPlayerData.AvatarUrl = fake.avatarUrl;
    _gameStartEventData = data;
}

// --- The carousel -------------------------------------------------------------------------------

void PlayerSelectionPanel::MoveAvatarTiles(float delta) {
    for (const auto& tile : _avatarTiles) SetTileHeight(tile, TileHeight(tile) - delta);
    if (_avatarTiles.empty()) return;
    const Engine::Vec2 size = AvatarSize();
    const Handle<Image> first = _avatarTiles.front();
    if (TileHeight(first) < -size.y * 4 / 3) {
        SetTileHeight(first, TileHeight(_avatarTiles.back()) + _layout.spacing + size.y);
        _avatarTiles.erase(_avatarTiles.begin());
        _avatarTiles.push_back(first);
    }
}

Engine::Routine PlayerSelectionPanel::Carousel() {
    // Built, not "at least one": without sample avatars the match must still start.
    auto tiles = Engine::Until([this] { return _tilesBuilt; });
    co_await tiles;
    while (!_gameStartEventData) {
        MoveAvatarTiles(_layout.speed * Engine::Time::deltaTime());
        co_await Engine::NextFrame();
    }

    // The tile that lands: the lowest one more than a third of a tile above the slot.
    const Engine::Vec2 size = AvatarSize();
    Handle<Image> landing;
    float lowest = std::numeric_limits<float>::max();
    for (const auto& tile : _avatarTiles) {
        const float h = TileHeight(tile);
        if (h > size.y / 3 && h < lowest) {
            lowest = h;
            landing = tile;
        }
    }
    const GameStartUpData::PlayerData& opponent = _gameStartEventData->OpponentPlayerData;
    if (_layout.opponentNameTxt) _layout.opponentNameTxt->text = opponent.Name;
    if (landing) LoadInto(opponent.AvatarUrl, landing);

    // Fast at first, then it snaps onto the slot.
    float d = landing ? TileHeight(landing) : 0;
    while (d > 0) {
        const float next =
            std::max(0.0f, d + (-20 - d) * std::min(1.0f, 2 * Engine::Time::deltaTime()));
        MoveAvatarTiles(d - next);
        d = next;
        co_await Engine::NextFrame();
    }
    co_await Engine::Seconds(START_DELAY);
    if (_leaving) co_return;
    _leaving = true;
    GameManager::StartTheGame(*_gameStartEventData);
}

void PlayerSelectionPanel::OnClickExit() {
    if (_leaving) return;
    _leaving = true;
    if (auto manager = RealtimePlayerSelectionManager::Instance()) manager->Terminate();
    Engine::SceneManager::LoadScene(ToString(Scene::MainMenu));
}

}  // namespace Game
