#pragma once
// The main menu scene's manager: the live instance through which the menu's buttons reach
// every panel, and the keeper of the top bar's player. When created it opens the daily
// reward panel if a reward is waiting; while enabled it gives the top bar the current
// player, waiting for the login when there is none yet. Main thread only.
#include <functional>

#include "account/player.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "shell/event.h"
#include "screens/show_hidable.h"

namespace MainMenu {

class MainMenuPanel;
class SettingsPanel;
class HelpPanel;
class MenuPanel;
class OfflinePanel;
class BoardSelectionPanel;

// What the manager needs of the top bar: its player, read and written.
class ITopBar {
public:
    virtual ~ITopBar() = default;
    virtual Model::PlayerPtr Player() const = 0;
    virtual void SetPlayer(Model::PlayerPtr player) = 0;
};

class UIManager : public Engine::Component {
public:
    // The scene's panels; any may be empty (its button then opens nothing).
    struct Panels {
        Engine::Handle<Engine::Component> topBar;  // a component that is an ITopBar
        Engine::Handle<::MainMenu::MainMenuPanel> mainMenuPanel;
        Engine::Handle<Shared::UI::ShowHidable> roomSelectionPanel;
        Engine::Handle<::MainMenu::SettingsPanel> settingsPanel;
        Engine::Handle<::MainMenu::HelpPanel> helpPanel;
        Engine::Handle<Shared::UI::ShowHidable> statsPanel;
        Engine::Handle<Shared::UI::ShowHidable> dailyRewardPanel;
        Engine::Handle<Shared::UI::ShowHidable> leadersBoardPanel;
        Engine::Handle<::MainMenu::MenuPanel> menuPanel;
        Engine::Handle<::MainMenu::OfflinePanel> offlinePanel;
        Engine::Handle<::MainMenu::BoardSelectionPanel> boardSelectionPanel;
        // The coin store; empty: the shared one (Shared::UIManager::CoinsItemPanel).
        Engine::Handle<Shared::UI::ShowHidable> coinsItemPanel;
        // Whether a daily reward waits (the daily reward panel's RewardAvailable).
        std::function<bool()> dailyRewardAvailable;
    };

    explicit UIManager(Panels panels) : _panels(std::move(panels)) {}

    // Empty while no menu scene is up.
    static Engine::Handle<UIManager> Instance();

    ITopBar* TopBar() const;
    Engine::Handle<::MainMenu::MainMenuPanel> MainMenuPanel() const {
        return _panels.mainMenuPanel;
    }
    Engine::Handle<Shared::UI::ShowHidable> RoomSelectionPanel() const {
        return _panels.roomSelectionPanel;
    }
    Engine::Handle<::MainMenu::SettingsPanel> SettingsPanel() const {
        return _panels.settingsPanel;
    }
    Engine::Handle<::MainMenu::HelpPanel> HelpPanel() const { return _panels.helpPanel; }
    Engine::Handle<Shared::UI::ShowHidable> StatsPanel() const { return _panels.statsPanel; }
    Engine::Handle<Shared::UI::ShowHidable> DailyRewardPanel() const {
        return _panels.dailyRewardPanel;
    }
    Engine::Handle<Shared::UI::ShowHidable> LeadersBoardPanel() const {
        return _panels.leadersBoardPanel;
    }
    Engine::Handle<::MainMenu::MenuPanel> MenuPanel() const { return _panels.menuPanel; }
    Engine::Handle<::MainMenu::OfflinePanel> OfflinePanel() const { return _panels.offlinePanel; }
    Engine::Handle<::MainMenu::BoardSelectionPanel> BoardSelectionPanel() const {
        return _panels.boardSelectionPanel;
    }
    Engine::Handle<Shared::UI::ShowHidable> CoinsItemPanel() const;

    // The references as the scene set them, to be filled in by what is built later (the
    // account and economy screens) or replaced by tests.
    Panels& ScenePanels() { return _panels; }

    // The top bar's player (none without a top bar).
    Model::PlayerPtr Player() const;
    void SetPlayer(Model::PlayerPtr player);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StopWaitingForLogin();

    Panels _panels;
    EventToken _loggedInToken = 0;

    static inline Engine::Handle<UIManager> _instance;
};

}  // namespace MainMenu
