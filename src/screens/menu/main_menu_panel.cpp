#include "screens/menu/main_menu_panel.h"

#include <memory>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "content/resource_manager.h"
#include "platform/engine/runtime.h"
#include "platform/engine/screen_cover.h"
#include "platform/review/review_service.h"
#include "platform/services/log.h"
#include "play/local_match_start.h"
#include "play/realtime_network_manager.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"
#include "shell/connectivity_manager.h"
#include "shell/flow/game_manager.h"
#include "screens/menu/help_panel.h"
#include "screens/menu/main_menu_ui_manager.h"
#include "screens/menu/settings_panel.h"
#include "screens/menu/small_panels.h"

namespace MainMenu {

namespace {

std::int32_t CurrentCoins() {
    const Model::PlayerPtr& player = Auth::AuthManager::Player();
    return player ? player->Coins() : 0;
}

Engine::Handle<UIManager> Manager() {
    return UIManager::Instance();
}

}  // namespace

void MainMenuPanel::Awake() {
    // The rule row, one tile per variant in the rules' order.
    if (_ruleTileUITemplate && _content) {
        for (const ::Rule& rule : GameManager::Rules()) {
            Engine::Handle<RuleTileUI> tile = _ruleTileUITemplate(_content);
            if (!tile) continue;
            tile->SetRule(rule);
            tile->SetSelected(false);
            _tiles.push_back(tile);
        }
    }
    Engine::Handle<MainMenuPanel> self = SelfAs<MainMenuPanel>();
    for (auto& tile : _tiles)
        _tileTokens.push_back(tile->Clicked.Add([self](RuleTileUI& clicked) {
            if (self) self->OnTileClicked(clicked);
        }));
    if (_loadingScreen) _loadingScreen->SetActive(false);
}

void MainMenuPanel::Start() {
    // Back from a search that the service's absence ended: say why.
    if (_online.network && _online.network->TakeUnreachableNotice())
        ShowOfflineNotice(OfflinePanel::Reason::ServiceUnreachable);
    // Routines need an enabled host, which the panel is from its first frame.
    if (CurrentCoins() > REVIEW_COINS_THRESHOLD) _review = StartRoutine(requireRate());
}

void MainMenuPanel::OnEnable() {
    const ::Rule* selected = GameManager::SelectedRule();
    if (!selected) return;
    for (auto& tile : _tiles)
        if (tile && tile->Rule() && tile->Rule()->Id() == selected->Id()) {
            SetSelectedRuleTile(tile);
            return;
        }
}

void MainMenuPanel::OnDestroy() {
    for (size_t i = 0; i < _tiles.size() && i < _tileTokens.size(); ++i)
        if (_tiles[i]) _tiles[i]->Clicked.Remove(_tileTokens[i]);
}

Engine::Handle<RuleTileUI> MainMenuPanel::SelectedRuleTile() const {
    for (const auto& tile : _tiles)
        if (tile && tile->Selected()) return tile;
    return {};
}

void MainMenuPanel::SetSelectedRuleTile(Engine::Handle<RuleTileUI> tile) {
    if (!tile) return;
    for (auto& other : _tiles)
        if (other && other.Get() != tile.Get()) other->SetSelected(false);
    tile->SetSelected(true);
    if (const ::Rule* rule = tile->Rule()) GameManager::SetSelectedRule(*rule);
}

void MainMenuPanel::OnTileClicked(RuleTileUI& tile) {
    if (auto ads = AdsManager::Instance()) ads->ShowInterstitialAds();
    SetSelectedRuleTile(tile.SelfAs<RuleTileUI>());
}

// -- Modes ---------------------------------------------------------------------------------

void MainMenuPanel::OnClickOnlineButton() {
    StartGameAs(GameType::Online);
}
void MainMenuPanel::OnClickVsComputerButton() {
    StartGameAs(GameType::VsComputer);
}
void MainMenuPanel::OnClickVsPlayerButton() {
    StartGameAs(GameType::VsPlayer);
}

void MainMenuPanel::OnClickRoomsButton() {
    auto manager = Manager();
    if (!manager) return;
    if (Auth::AuthManager::CurrentOrLastLoginMethod() == Auth::LoginMethod::Offline) {
        ShowOfflineNotice(OfflinePanel::Reason::OfflinePlayer);
        return;
    }
    OpenSidePanel(manager->RoomSelectionPanel());
}

void MainMenuPanel::ShowOfflineNotice(OfflinePanel::Reason reason) {
    auto manager = Manager();
    if (auto offline = manager ? manager->OfflinePanel() : Engine::Handle<OfflinePanel>())
        offline->ShowFor(reason);
}

void MainMenuPanel::EnterTheRoom(const std::shared_ptr<const IGameRoomGroupInfo>& group) {
    StartGameAs(GameType::Online, group);
}

void MainMenuPanel::StartGameAs(GameType type,
                                std::shared_ptr<const IGameRoomGroupInfo> onlineGroup) {
    // One start at a time: a second tap while the first is on its way changes nothing.
    if (StartingGame()) return;
    gameType = type;
    _onlineGroup = std::move(onlineGroup);
    _startGame = StartRoutine(StartGame());
}

Engine::Routine MainMenuPanel::StartGame() {
    if (_loadingScreen) _loadingScreen->SetActive(true);
    const bool local = gameType != GameType::Online;
    // A tap on online play is the latest moment to make a lost connection again; the
    // loading screen and the advert give it time.
    if (!local && _online.network) _online.network->ReconnectNow();
    co_await Engine::Seconds(local ? LOCAL_LOADING_SECONDS : LOADING_SECONDS);
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    co_await Engine::Seconds(local ? LOCAL_ADVERT_SECONDS : ADVERT_SECONDS);
    // A local match holds its clock under an advert; an online one cannot (the other
    // device's clock runs), so the search, which may start the match at once, waits here.
    if (!local) {
        auto uncovered = Engine::Until([] { return !Engine::ScreenCover::Any(); });
        co_await uncovered;
    }

    switch (gameType) {
        case GameType::VsPlayer:
            StartLocalMatch(true);
            break;
        case GameType::VsComputer:
            StartLocalMatch(false);
            break;
        case GameType::Online: {
            // The loading screen goes in both cases: left on, it would cover the menu
            // behind the offline notice for good.
            if (_loadingScreen) _loadingScreen->SetActive(false);
            if (Auth::AuthManager::CurrentOrLastLoginMethod() == Auth::LoginMethod::Offline) {
                ShowOfflineNotice(OfflinePanel::Reason::OfflinePlayer);
                co_return;
            }
            // A search without the service could only end against the computer.
            if (!_online.realtime->IsConnected()) {
                if (_loadingScreen) _loadingScreen->SetActive(true);
                const double until = Engine::Time::time() + ONLINE_CONNECT_WAIT_SECONDS;
                auto connected = Engine::Until([client = _online.realtime, until] {
                    return client->IsConnected() || Engine::Time::time() >= until;
                });
                co_await connected;
                if (_loadingScreen) _loadingScreen->SetActive(false);
                if (!_online.realtime->IsConnected()) {
                    Platform::LogWarning("Online play: the realtime service cannot be reached");
                    ShowOfflineNotice(OfflinePanel::Reason::ServiceUnreachable);
                    co_return;
                }
            }
            PlayerSelectionStartUpData data;
            data.GameRoomGroupInfo = _onlineGroup;
            if (!data.GameRoomGroupInfo) {
                const auto groups = ResourceManager::GameRoomGroupInfos();
                if (groups.empty()) {
                    Platform::LogWarning("There is no room group to play online in");
                    co_return;
                }
                data.GameRoomGroupInfo = std::make_shared<GameRoomGroupGroupInfo>(groups.front());
            }
            data.IsPrivateRoom = false;
            GameManager::OpenThePlayerSelectionScene(data);
            break;
        }
    }
}

void MainMenuPanel::StartLocalMatch(bool vsPlayer) {
    if (_loadingScreen) _loadingScreen->SetActive(false);
    if (ResourceManager::GameRoomGroupInfos().empty()) {
        Platform::LogWarning("There is no room group to play in");
        return;
    }
    // Offline, a local match is free; without enough coins nothing is taken and the match
    // starts all the same.
    const auto mode = vsPlayer ? Game::LocalMatchMode::VsPlayer : Game::LocalMatchMode::VsComputer;
    const bool online = ConnectivityManager::HasConnection();
    auto start = [mode, online] { Game::StartLocalMatch(Game::MakeLocalStartUpData(mode), online); };
    // With the server's wallet one person could play both sides: such a match moves nothing,
    // and the player hears so before it starts.
    auto dialog = Shared::UIManager::AlertDialog();
    if (vsPlayer && online && Auth::AuthManager::Player() && Model::Player::ServerOwnsWallet() &&
        dialog && !dialog->Showing()) {
        Shared::UI::AlertDialog::ViewModel model;
        model.Title = "Two players, one device";
        model.Message = Game::ONE_DEVICE_MATCH_NOTE;
        model.Buttons.push_back({"Cancel", nullptr});
        model.Buttons.push_back({"Play", start});
        dialog->SetMViewModel(std::move(model));
        dialog->Show(true, nullptr);
        return;
    }
    start();
}

// -- Review ----------------------------------------------------------------------------------

Engine::Routine MainMenuPanel::requireRate() {
    Platform::ReviewManager reviewManager;
    std::shared_ptr<Platform::ReviewOperation> request = reviewManager.RequestReviewFlow();
    auto requested = Engine::WaitFor(std::shared_ptr<Engine::IWaitCondition>(request));
    co_await requested;
    // A refused request ends the review quietly.
    if (request->Error() || !request->Result()) co_return;
    std::shared_ptr<Platform::ReviewOperation> launch =
        reviewManager.LaunchReviewFlow(*request->Result());
    auto launched = Engine::WaitFor(std::shared_ptr<Engine::IWaitCondition>(launch));
    co_await launched;
}

// -- Side panels -----------------------------------------------------------------------------

void MainMenuPanel::OpenSidePanel(Engine::Handle<Shared::UI::ShowHidable> panel) {
    if (!panel || panel->Showing()) return;
    CloseAllPanel();
    panel->Show(true, nullptr);
}

void MainMenuPanel::OnClickShopButton() {
    if (auto manager = Manager()) OpenSidePanel(manager->CoinsItemPanel());
}
void MainMenuPanel::OnClickSettingsButton() {
    if (auto manager = Manager()) OpenSidePanel(manager->SettingsPanel());
}
void MainMenuPanel::OnClickHelpButton() {
    if (auto manager = Manager()) OpenSidePanel(manager->HelpPanel());
}
void MainMenuPanel::OnClickGames() {
    Engine::SceneManager::LoadScene("GamesScene");
}
void MainMenuPanel::OnClickStats() {
    if (auto manager = Manager()) OpenSidePanel(manager->StatsPanel());
}
void MainMenuPanel::OnClickLeadersboard() {
    if (auto manager = Manager()) OpenSidePanel(manager->LeadersBoardPanel());
}
void MainMenuPanel::OnClickDailyGift() {
    if (auto manager = Manager()) OpenSidePanel(manager->DailyRewardPanel());
}
void MainMenuPanel::OnClickMenu() {
    if (auto manager = Manager()) OpenSidePanel(manager->MenuPanel());
}

void MainMenuPanel::OnClickRewardedAdsw() {
    if (auto ads = AdsManager::Instance()) ads->RewardedAds();
}

void MainMenuPanel::CloseAllPanel() {
    auto manager = Manager();
    if (!manager) return;
    const Engine::Handle<Shared::UI::ShowHidable> panels[] = {
        manager->CoinsItemPanel(), manager->SettingsPanel(),     manager->HelpPanel(),
        manager->StatsPanel(),     manager->LeadersBoardPanel(), manager->DailyRewardPanel()};
    // Only open ones: an animated Hide of a hidden panel still ends by hiding it, which
    // would close a panel shown again within the animation's length.
    for (const auto& panel : panels)
        if (panel && panel->Showing()) panel->Hide(true, nullptr);
}

}  // namespace MainMenu
