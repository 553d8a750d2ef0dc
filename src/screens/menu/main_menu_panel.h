#pragma once
// The main menu's own panel: the row of rule tiles (one per rule variant, in the rules'
// order, the stored selection highlighted), the three mode buttons and the buttons of the
// side panels. A mode button shows the loading screen and runs the start-game routine; a
// tile tap asks for the video interstitial and selects the variant. With more than 5000
// coins the review prompt is asked for when the menu opens. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game_data/economy/game_room_group_info.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene_object.h"
#include "play/online_services.h"
#include "screens/menu/rule_tile_ui.h"
#include "screens/menu/small_panels.h"
#include "screens/show_hidable.h"

namespace MainMenu {

class MainMenuPanel : public Engine::Component {
public:
    enum class GameType : std::int32_t { Online = 0, VsComputer = 1, VsPlayer = 2 };

    // The coins above which the menu asks for a review.
    static constexpr std::int32_t REVIEW_COINS_THRESHOLD = 5000;
    static constexpr float LOADING_SECONDS = 2;  // loading screen before the advert
    static constexpr float ADVERT_SECONDS = 2;   // advert before the match
    // The same two waits before a match on this device: just long enough to see the
    // loading screen (the match holds its start while an advert covers it).
    static constexpr float LOCAL_LOADING_SECONDS = 0.25f;
    static constexpr float LOCAL_ADVERT_SECONDS = 0.25f;
    // After those waits, how much longer online play waits for a lost realtime connection
    // to come back before it says the service cannot be reached.
    static constexpr float ONLINE_CONNECT_WAIT_SECONDS = 3;

    // Makes one tile as the last child of `content` (the tile template).
    using RuleTileFactory =
        std::function<Engine::Handle<RuleTileUI>(Engine::Handle<Engine::SceneObject> content)>;

    MainMenuPanel(RuleTileFactory ruleTileUITemplate, Engine::Handle<Engine::SceneObject> content,
                  Engine::Handle<Engine::SceneObject> loadingScreen, Game::OnlineServices online)
        : _ruleTileUITemplate(std::move(ruleTileUITemplate)),
          _content(std::move(content)),
          _loadingScreen(std::move(loadingScreen)),
          _online(std::move(online)) {
        if (!_online.realtime)
            _online.realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
    }

    GameType gameType = GameType::Online;

    const std::vector<Engine::Handle<RuleTileUI>>& Tiles() const { return _tiles; }
    Engine::Handle<Engine::SceneObject> LoadingScreen() const { return _loadingScreen; }

    // The selected tile: the only one highlighted; its rule becomes GameManager's selected
    // rule (and is stored).
    Engine::Handle<RuleTileUI> SelectedRuleTile() const;
    void SetSelectedRuleTile(Engine::Handle<RuleTileUI> tile);

    // Button handlers.
    void OnClickOnlineButton();
    void OnClickVsComputerButton();
    void OnClickVsPlayerButton();
    void OnClickShopButton();
    void OnClickSettingsButton();
    void OnClickHelpButton();
    // The saved games and their replay, a scene of their own ("GamesScene").
    void OnClickGames();
    void OnClickStats();
    void OnClickLeadersboard();
    void OnClickDailyGift();
    void OnClickMenu();
    void OnClickRewardedAdsw();
    // The chip on the online button: the room groups to choose a stake from (the offline
    // notice in offline mode, where no search can run).
    void OnClickRoomsButton();
    // The room panel's choice: the online start, searching in `group` instead of the first.
    void EnterTheRoom(const std::shared_ptr<const IGameRoomGroupInfo>& group);

    // Hides the coin store, settings, help, statistics, leaderboard and daily reward panels
    // with their animation (the menu sheet and the offline notice stay as they are).
    void CloseAllPanel();

    // The two routines, public so the scene (and tests) can see them run.
    Engine::Routine StartGame();
    Engine::Routine requireRate();
    bool StartingGame() const { return _startGame.IsRunning(); }
    const Engine::RoutineHandle& ReviewRoutine() const { return _review; }

protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

    // The notice that online play is not open now, and why.
    void ShowOfflineNotice(OfflinePanel::Reason reason);

private:
    // Opens `panel` after closing the others, unless it is open already.
    void OpenSidePanel(Engine::Handle<Shared::UI::ShowHidable> panel);
    void OnTileClicked(RuleTileUI& tile);
    void StartGameAs(GameType type, std::shared_ptr<const IGameRoomGroupInfo> onlineGroup = {});
    void StartLocalMatch(bool vsPlayer);

    RuleTileFactory _ruleTileUITemplate;
    Engine::Handle<Engine::SceneObject> _content;
    Engine::Handle<Engine::SceneObject> _loadingScreen;
    Game::OnlineServices _online;
    std::vector<Engine::Handle<RuleTileUI>> _tiles;
    std::vector<EventToken> _tileTokens;
    Engine::RoutineHandle _startGame;
    std::shared_ptr<const IGameRoomGroupInfo> _onlineGroup;  // empty: the first group
    Engine::RoutineHandle _review;
};

}  // namespace MainMenu
