#include "economy/room_selection/room_selection_panels.h"

#include <map>
#include <stdexcept>

#include "content/resource_manager.h"
#include "economy/coin_shop.h"
#include "platform/engine/scene_object.h"
#include "platform/services/log.h"
#include "platform/widgets/text.h"
#include "shell/flow/game_manager.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

// --- The tile -----------------------------------------------------------------------------------

std::string GameRoomGroupTileUI::GetUserFriendlilyMessageToPlayerCount(std::int32_t count) {
    return count == 0 ? std::string("No Players!") : std::to_string(count) + " Players";
}

void GameRoomGroupTileUI::SetMViewModel(ViewModel model) {
    const auto& group = model.GameRoomGroupInfo;
    if (_roomNameText) _roomNameText->text = group ? group->RoomName() : std::string();
    if (_playerCountText) {
        _playerCountText->text =
            GetUserFriendlilyMessageToPlayerCount(group ? group->PlayerCount() : 0);
        _playerCountText->sceneObject().SetActive(model.ShowPlayerCount);
    }
    if (_betAmount) _betAmount->text = std::to_string(group ? group->BetAmount() : 0);
    _mViewModel = std::move(model);
}

void GameRoomGroupTileUI::OnClick() {
    Clicked.Invoke(*this, _mViewModel);
}

// --- The panels' common part --------------------------------------------------------------------

void BaseRoomSelectionPanel::Awake() {
    if (!gameRoomGroupTileTemplate) return;
    for (const GameRoomGroupGroupInfo& group : ResourceManager::GameRoomGroupInfos()) {
        Engine::Handle<GameRoomGroupTileUI> tile = gameRoomGroupTileTemplate(contentPanel);
        if (!tile) continue;
        tile->transform().localScale = {1, 1};
        tile->SetMViewModel({std::make_shared<GameRoomGroupGroupInfo>(group), showPlayerCount});
        auto self = SelfAs<BaseRoomSelectionPanel>();
        tile->Clicked.Add(
            [self](GameRoomGroupTileUI& sender, const GameRoomGroupTileUI::ViewModel& model) {
                if (self) self->RoomTileUIOnClicked(sender, model);
            });
        roomTileUIList.push_back(tile);
    }
}

bool BaseRoomSelectionPanel::CheckForNecessaryCoins(std::int32_t necessaryCoins) {
    if (CoinShop::Coins() >= necessaryCoins) return true;
    auto dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        Platform::LogWarning("Not enough coins, and no dialog to say so");
        return false;
    }
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = NOT_ENOUGH_TITLE;
    model.Message = NOT_ENOUGH_MESSAGE;
    model.Buttons.push_back({"No", nullptr});
    model.Buttons.push_back({"Yes", [] {
                                 auto store = Shared::UIManager::CoinsItemPanel();
                                 if (store && !store->Showing()) store->Show(true, nullptr);
                             }});
    dialog->SetMViewModel(std::move(model));
    if (!dialog->Showing()) dialog->Show(true, nullptr);
    return false;
}

// --- The room-selection screen -----------------------------------------------------------------

namespace RoomSelection {

void RoomSelectionPanel::Awake() {
    BaseRoomSelectionPanel::Awake();
    UpdatePlayerOfRooms();
    auto self = SelfAs<RoomSelectionPanel>();
    InvokeRepeating(
        REFRESH_INVOKE,
        [self] {
            if (self) self->UpdatePlayerOfRooms();
        },
        0, REFRESH_SECONDS);
}

void RoomSelectionPanel::UpdatePlayerOfRooms() {
    const ::Rule* rule = GameManager::SelectedRule();
    const std::string ruleId = rule ? rule->Id() : std::string();
    // Players per group, counting only the rooms of the selected rule.
    std::map<std::string, std::int32_t> players;
    const std::vector<Platform::RealtimeRoomInfo> rooms =
        _realtime ? _realtime->RoomList() : std::vector<Platform::RealtimeRoomInfo>();
    for (const Platform::RealtimeRoomInfo& room : rooms) {
        auto group = room.CustomProperties.find("GameRoomGroupId");
        if (group == room.CustomProperties.end()) continue;
        auto board = room.CustomProperties.find("BoardSize");
        const bool sameRule = board != room.CustomProperties.end() && board->second == ruleId;
        players[group->second] += sameRule ? room.PlayerCount : 0;
    }
    for (const auto& tile : roomTileUIList) {
        if (!tile) continue;
        GameRoomGroupTileUI::ViewModel model = tile->MViewModel();
        if (!model.GameRoomGroupInfo) continue;
        auto copy = std::make_shared<GameRoomGroupGroupInfo>(
            dynamic_cast<const GameRoomGroupGroupInfo&>(*model.GameRoomGroupInfo));
        auto found = players.find(copy->Id());
        copy->SetPlayerCount(found == players.end() ? 0 : found->second);
        model.GameRoomGroupInfo = copy;
        tile->SetMViewModel(std::move(model));
    }
}

void RoomSelectionPanel::RoomTileUIOnClicked(GameRoomGroupTileUI&,
                                             const GameRoomGroupTileUI::ViewModel& viewModel) {
    const auto& group = viewModel.GameRoomGroupInfo;
    if (!group || !CheckForNecessaryCoins(group->HalfBetAmount())) return;
    PlayerSelectionStartUpData data;
    data.GameRoomGroupInfo = group;
    data.IsPrivateRoom = false;
    GameManager::OpenThePlayerSelectionScene(data);
}

}  // namespace RoomSelection

// --- The main menu's panel -----------------------------------------------------------------------

namespace MainMenu {

void RoomSelectionPanel::RoomTileUIOnClicked(GameRoomGroupTileUI&,
                                             const GameRoomGroupTileUI::ViewModel& viewModel) {
    const auto& group = viewModel.GameRoomGroupInfo;
    if (!group || !CheckForNecessaryCoins(group->HalfBetAmount())) return;
    if (!EnterToTheRoomListener) throw std::runtime_error(NO_LISTENER_ERROR);
    EnterToTheRoomListener(group);
    Hide(true, nullptr);
}

}  // namespace MainMenu
