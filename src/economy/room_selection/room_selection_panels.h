#pragma once
// The room-selection panels: one tile per room group (name, stake and, on the room-selection
// screen, how many players are in the group's rooms for the selected rule), a coin check
// before entering, and the two panels that hold the tiles.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_data/economy/game_room_group_info.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/realtime/realtime_client.h"
#include "shell/event.h"
#include "screens/show_hidable.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

// One tile. A tap fires Clicked with the tile and its view model.
class GameRoomGroupTileUI : public Engine::Component {
public:
    struct ViewModel {
        std::shared_ptr<const IGameRoomGroupInfo> GameRoomGroupInfo;
        bool ShowPlayerCount = false;
    };

    GameRoomGroupTileUI(Engine::Handle<Engine::Text> roomNameText,
                        Engine::Handle<Engine::Text> playerCountText,
                        Engine::Handle<Engine::Text> betAmount)
        : _roomNameText(std::move(roomNameText)),
          _playerCountText(std::move(playerCountText)),
          _betAmount(std::move(betAmount)) {}

    // "No Players!" for 0, otherwise "{0} Players".
    static std::string GetUserFriendlilyMessageToPlayerCount(std::int32_t count);

    const ViewModel& MViewModel() const { return _mViewModel; }
    void SetMViewModel(ViewModel model);
    void OnClick();

    Event<GameRoomGroupTileUI&, const ViewModel&> Clicked;

    Engine::Handle<Engine::Text> PlayerCountText() const { return _playerCountText; }

private:
    Engine::Handle<Engine::Text> _roomNameText;
    Engine::Handle<Engine::Text> _playerCountText;
    Engine::Handle<Engine::Text> _betAmount;
    ViewModel _mViewModel;
};

// Builds one tile per group of the resource manager when it is created, in group order,
// under the content panel, and hands taps to RoomTileUIOnClicked.
class BaseRoomSelectionPanel : public Shared::UI::ShowHidable {
public:
    static constexpr const char* NOT_ENOUGH_TITLE = "Not Enough Coins";
    static constexpr const char* NOT_ENOUGH_MESSAGE =
        "Not Enough Coins to enter the room.Do you want buy more coins?";

    using TileTemplate =
        std::function<Engine::Handle<GameRoomGroupTileUI>(Engine::Handle<Engine::SceneObject>)>;

    BaseRoomSelectionPanel(Engine::Handle<Engine::SceneObject> contentPanel,
                           TileTemplate gameRoomGroupTileTemplate, bool showPlayerCount)
        : contentPanel(std::move(contentPanel)),
          gameRoomGroupTileTemplate(std::move(gameRoomGroupTileTemplate)),
          showPlayerCount(showPlayerCount) {}

    // True when the player has `necessaryCoins`; otherwise the "Not Enough Coins" dialog
    // ("No": nothing, "Yes": the coin store) and false.
    bool CheckForNecessaryCoins(std::int32_t necessaryCoins);

    const std::vector<Engine::Handle<GameRoomGroupTileUI>>& RoomTileUIList() const {
        return roomTileUIList;
    }

protected:
    void Awake() override;
    virtual void RoomTileUIOnClicked(GameRoomGroupTileUI& sender,
                                     const GameRoomGroupTileUI::ViewModel& viewModel) = 0;

    Engine::Handle<Engine::SceneObject> contentPanel;
    TileTemplate gameRoomGroupTileTemplate;
    bool showPlayerCount = false;
    std::vector<Engine::Handle<GameRoomGroupTileUI>> roomTileUIList;
};

namespace RoomSelection {

// The room-selection screen's panel: refreshes the player counts from the lobby's room list
// at once and every REFRESH_SECONDS, and opens the opponent search for a tapped group the
// player can pay half the stake of.
class RoomSelectionPanel : public BaseRoomSelectionPanel {
public:
    static constexpr float REFRESH_SECONDS = 3;
    static constexpr const char* REFRESH_INVOKE = "UpdatePlayerOfRooms";

    // `realtime` gives the lobby's room list (null: every count stays 0).
    RoomSelectionPanel(Engine::Handle<Engine::SceneObject> contentPanel,
                       TileTemplate gameRoomGroupTileTemplate, bool showPlayerCount,
                       std::shared_ptr<Platform::IRealtimeClient> realtime)
        : BaseRoomSelectionPanel(std::move(contentPanel), std::move(gameRoomGroupTileTemplate),
                                 showPlayerCount),
          _realtime(std::move(realtime)) {}

    // Per tile: the players of the rooms of its group whose "BoardSize" is the selected rule.
    void UpdatePlayerOfRooms();

protected:
    void Awake() override;
    void RoomTileUIOnClicked(GameRoomGroupTileUI& sender,
                             const GameRoomGroupTileUI::ViewModel& viewModel) override;

private:
    std::shared_ptr<Platform::IRealtimeClient> _realtime;
};

// The scene's manager; it has no behaviour of its own.
class UIManager : public Engine::Component {};

}  // namespace RoomSelection

namespace MainMenu {

using EnterToTheRoom = std::function<void(const std::shared_ptr<const IGameRoomGroupInfo>&)>;

// The main menu's panel of the same kind: a tapped group the player can pay for goes to
// EnterToTheRoomListener and the panel hides.
class RoomSelectionPanel : public BaseRoomSelectionPanel {
public:
    static constexpr const char* NO_LISTENER_ERROR = "Listener cannot be null";

    using BaseRoomSelectionPanel::BaseRoomSelectionPanel;

    EnterToTheRoom EnterToTheRoomListener;

protected:
    // std::runtime_error NO_LISTENER_ERROR without a listener.
    void RoomTileUIOnClicked(GameRoomGroupTileUI& sender,
                             const GameRoomGroupTileUI::ViewModel& viewModel) override;
};

}  // namespace MainMenu
