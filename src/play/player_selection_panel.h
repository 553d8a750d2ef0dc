#pragma once
// The opponent search screen (scene PlayerSelection).
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"
#include "play/online_services.h"
#include "shell/event.h"
#include "shell/flow/game_start_up_data.h"

namespace Engine {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace Engine

namespace Game {

// Shows the player's own name and picture and a column of sample avatars that scrolls past
// the opponent slot until an opponent is decided, then slows so that one tile lands on the
// slot with the opponent's name and picture, and starts the match 0.3 s later. The opponent
// is the one matchmaking found (RealtimePlayerSelectionManager::ReceivedGameStart), or, when
// none is found FALLBACK_SECONDS after the screen was created, a fake player from the
// resource manager's list, played by the computer (the match is not online then); without a
// connection to the service at that moment nobody could have been found, so there is no
// such match and the screen goes back to the main menu instead. The exit button and the
// back key leave for the main menu at any time.
//
// The column is laid out in the slot's own pixels: "height" is measured upward from the
// slot's top-left, so a tile of height h sits h pixels above the slot.
class PlayerSelectionPanel : public Engine::Component {
public:
    static constexpr float FALLBACK_SECONDS = 20;
    static constexpr float START_DELAY = 0.3f;
    static constexpr const char* FALLBACK_INVOKE = "StartSinglePlayerIfPlayerNotFound";

    struct Layout {
        Engine::Handle<Engine::SceneObject> opponentTarget;  // the slot; tiles are its children
        float spacing = 24;                                  // pixels between tiles
        float speed = 900;                                   // pixels per second, free running
        Engine::Handle<Engine::Text> myNameTxt;
        Engine::Handle<Engine::Text> opponentNameTxt;
        Engine::Handle<Engine::Image> myImg;
        Engine::Handle<Engine::Button> exitBtn;
    };

    PlayerSelectionPanel(Layout layout, OnlineServices online)
        : _layout(std::move(layout)), _online(std::move(online)) {
        if (!_online.realtime)
            _online.realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
    }

    // Empty until an opponent (real or fake) is decided.
    const std::optional<GameStartUpData>& GameStartEventData() const { return _gameStartEventData; }
    const std::vector<Engine::Handle<Engine::Image>>& AvatarTiles() const { return _avatarTiles; }
    // The slot's size in pixels.
    Engine::Vec2 AvatarSize() const;
    // A tile's height above the slot (negative: below it).
    float TileHeight(const Engine::Handle<Engine::Image>& tile) const;

    void OnClickExit();
    void StartSinglePlayerIfPlayerNotFound();
    void MoveAvatarTiles(float delta);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

private:
    Engine::Routine BuildTiles();
    Engine::Routine Carousel();
    void SetTileHeight(const Engine::Handle<Engine::Image>& tile, float height);
    void OnReceivedGameStart(const GameStartUpData& data);

    Layout _layout;
    OnlineServices _online;
    std::optional<GameStartUpData> _gameStartEventData;
    std::vector<Engine::Handle<Engine::Image>> _avatarTiles;
    EventToken _gameStartToken = 0;
    int _backKeyToken = 0;
    bool _tilesBuilt = false;
    bool _leaving = false;
};

}  // namespace Game
