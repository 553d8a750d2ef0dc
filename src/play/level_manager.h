#pragma once
// The conductor of the match scene: sets a match up from its start-up record, starts it,
// settles its result with the account and leads back to the menu.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/player.h"
#include "account/player_records.h"
#include "board/checker_board.h"
#include "board/game_ui_manager.h"
#include "board/i_level_manager.h"
#include "board/theme.h"
#include "match/game_handler.h"
#include "match/timer.h"
#include "platform/engine/component.h"
#include "platform/realtime/realtime_client.h"
#include "platform/engine/routine.h"
#include "rules/pdn.h"
#include "rules/rule.h"
#include "shell/event.h"
#include "shell/flow/game_start_up_data.h"

namespace Game {

class NetworkLevelManager;

// What the scene gives the level manager (the parts a scene editor would wire in). The
// game handler and the timer must be set; the board is replaced by the theme's, the match
// screen may be missing (headless checks), and the network slot is for online play.
struct LevelManagerSceneRefs {
    Handle<Game::GameHandler> GameHandler;
    Handle<CheckerBoard> Board;
    Handle<Game::NetworkLevelManager> NetworkLevelManager;
    Handle<Game::UIManager> UIManager;
    Handle<Game::Timer> Timer;
    // The app's realtime client, for an online match.
    std::shared_ptr<Platform::IRealtimeClient> Realtime;
};

// A component of the match scene. When it is added it takes the record left for the match
// scene, builds the room group's board theme for the selected rule, creates the two players
// of the mode under its own object ("Player" and "OtherPlayer" or "AIPlayer"), initialises
// the game handler and the match screen and, in the local modes, starts the match after
// START_DELAY seconds. At game over it pays the stake on a win, writes the statistics,
// removes the banner, fires GameOver (true: the local player won) and shows the
// interstitial once the result panel has been on screen for GAME_OVER_AD_DELAY, so the
// result is always seen first (at once when the player leaves sooner). With two people on
// one device the local player is the first one (Black). Leaving a local match that has
// started and is not over (the exit dialog) counts as a loss in the statistics. Every
// settled match is saved as PDN (play/game_archive.h).
//
// In the local modes nothing that covers the board costs the player time: the START_DELAY
// counts only while the board is seen, and the turn clock is held while it is covered.
// Online the two devices keep one clock, which cannot be held on one of them, so no advert
// may cover an online board: the match's interstitial shows only when the player leaves the
// match scene for the menu (asking for a rematch drops it), and the menu opens the search
// only once its advert is closed.
//
// Online (the record's IsNetworkMode) the opponent is a GamePlayer on "GamePlayer", both
// players take turns through the scene's NetworkLevelManager, which is also the game
// handler's timer, and the match starts on the synchroniser's signal, not after a delay.
// The opponent leaving mid-match is a win; a match the synchroniser cannot go on with ends
// on this device without a result, with the reason on the online game-over panel.
class LevelManager : public Engine::Component, public ILevelManager {
public:
    using SceneRefs = LevelManagerSceneRefs;

    static constexpr float TURN_TIME = 30;   // seconds per turn, every match
    static constexpr float START_DELAY = 2;  // seconds from set-up to the first turn (local)
    static constexpr float TURN_ADAPTER_DELAY = 0.1f;
    static constexpr float AI_MIN_THINK = 0.7f, AI_MAX_THINK = 1.3f;
    static constexpr std::int32_t EXPERIENCE_PER_GAME = 100;
    // Seconds the game-over panel shows alone (counted while it is on screen) before the
    // match's interstitial covers it.
    static constexpr float GAME_OVER_AD_DELAY = 1.5f;
    static constexpr const char* DRAW_OFFERED_TITLE = "Draw offered";
    static constexpr const char* DRAW_OFFERED_MESSAGE =
        "Your opponent offers a draw. Each of you gets the half stake back.";

    // Whether the player can see the board: no covering layer (an advert, a full-screen
    // panel) and no dialog over the match.
    static bool BoardCovered();

    explicit LevelManager(SceneRefs refs) : _refs(std::move(refs)) {
        if (!_refs.Realtime)
            _refs.Realtime = std::make_shared<Platform::DisconnectedRealtimeClient>();
    }

    // The live level manager, or empty.
    static Handle<LevelManager> Instance();
    // Fired once the match has begun. GameOver is ILevelManager's.
    static inline Event<> GameStart;

    // The statistics after one match: experience +-EXPERIENCE_PER_GAME kept within
    // [0, int32 max] (a draw leaves it), one more game played, one more won on a win, one
    // more drawn on a draw.
    static Model::PlayerStatics StaticsAfterMatch(const Model::PlayerStatics& before,
                                                  MatchOutcome outcome);
    static Model::PlayerStatics StaticsAfterMatch(const Model::PlayerStatics& before, bool win) {
        return StaticsAfterMatch(before, win ? MatchOutcome::Win : MatchOutcome::Loss);
    }

    // ILevelManager.
    Handle<IGameHandler> GameHandler() const override { return _refs.GameHandler; }
    Handle<IPlayer> MyPlayer() const override { return _myPlayer; }
    Handle<IPlayer> OpponentPlayer() const override { return _opponentPlayer; }
    const ::GameStartUpData& GameStartUpData() const override { return _gameStartUpData; }
    // Leaves for the main menu: banner removed, progress terminated (once), the match
    // stopped so it can no longer settle, then the main menu loads.
    void CancelGame() override;
    std::int32_t CoinsWon() const override { return _coinsWon; }
    std::optional<MatchEnd> Ending() const override { return _ending; }
    // The local player resigns: a loss here; online the opponent's device is told (event
    // RESIGN) and its player wins. Against the computer and on one device the local player
    // is the one who resigns.
    bool Resign() override;
    // Against the computer: it answers at once by its evaluation and level (Game::
    // ComputerAcceptsDraw) and an accepted offer ends the match drawn. Online the offer goes
    // to the other device through the room (NetworkLevelManager::OfferDraw). On one device
    // there is nobody to ask, and a staked match the server's wallet replays cannot end by
    // agreement: false.
    bool OfferDraw(std::function<void(bool accepted)> answered) override;
    // Against the computer only. A match with a takeback pays no winnings: a win gives back
    // the stake the player paid, and the server is told of the takebacks with the result.
    bool TakeBack() override;
    bool TakebacksAllowed() const override;
    int Takebacks() const override { return _takebacks; }
    bool IsNetworkMode() const { return _gameStartUpData.IsNetworkMode; }
    // The selected rule variant; null only when there are no rules.
    const ::Rule* Rule() const;
    ::UnitType ThisUnitType() const { return _thisUnitType; }
    float TurnTime() const { return _turnTime; }
    Handle<Game::Theme> Theme() const { return _theme; }
    Handle<CheckerBoard> Board() const { return _refs.Board; }
    Handle<Game::Timer> Timer() const { return _refs.Timer; }
    Handle<Game::UIManager> UIManager() const { return _refs.UIManager; }

    // Turns the board so the local player's pieces start at the bottom: 180 degrees for
    // White, 0 for Black.
    void SetForThisUnitType(::UnitType unitType);
    // Listens to the game handler's result, starts the match, shows the banner, fires
    // GameStart. Once only; later calls log a warning.
    void StartTheGame();
    // Settles a finished match (once); see the class comment. A draw gives back the stake
    // this device paid (the half stake online, the coins taken for a local match).
    void Settle(MatchEnd end);
    // The match as a saved game (PDN): mode, date, the players, result, variant, moves.
    PdnGame GameRecord(const MatchEnd& end) const;
    void OverTheGame(bool win) {
        Settle({win ? MatchOutcome::Win : MatchOutcome::Loss, GameOverReason::End});
    }
    // Online: the opponent left the room. A win while the match is being played; nothing
    // in any other state.
    void OnOpponentPlayerLeft();
    // A refereed match's result from the server: it ends a match still being played here
    // (the opponent's time, leaving, refusals), and is checked against this device's own end.
    void OnServerResult(const Platform::RealtimeMatchResult& result, bool won);
    // The online panel shows the server's result, the coins it moved and the balance after.
    void ShowServerFigures(const Platform::RealtimeMatchResult& result, bool won);
    // Online: this device cannot go on (see NetworkLevelManager). The match stops, the room
    // is left (so the other device is not kept waiting), nothing is settled (the stake paid
    // at matchmaking is lost), and the online panel shows the loss with `message`.
    void AbandonOnlineMatch(const std::string& message);
    Handle<Game::NetworkLevelManager> NetworkLevelManager() const {
        return _refs.NetworkLevelManager;
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // With the server's wallet: the result goes to the server, which pays and counts it.
    void SettleOnServer(const Model::PlayerPtr& account, const MatchEnd& end);
    void SetUp();
    void TakeStartUpData();
    void CreatePlayers();
    Engine::Routine StartWhenSeen();
    Engine::Routine ShowGameOverAdOnceTheResultIsSeen();
    void ShowGameOverAd();
    void InitNetworkMatch();
    // Online: the opponent's draw offer, put to the player in the shared dialog.
    void AskAboutDrawOffer();
    // Keeps the settled match among the saved games (Game::SaveFinishedGame).
    void SaveGame(const MatchEnd& end);

    SceneRefs _refs;
    ::GameStartUpData _gameStartUpData;
    ::UnitType _thisUnitType = ::UnitType::Black;
    Handle<IPlayer> _myPlayer;
    Handle<IPlayer> _opponentPlayer;
    float _turnTime = TURN_TIME;
    Handle<Game::Theme> _theme;

    EventToken _gameOverToken = 0;
    bool _started = false;
    bool _settled = false;    // OverTheGame ran
    std::optional<bool> _won;  // this device's own view of the ended match
    bool _cancelled = false;  // CancelGame ran
    bool _gameOverAdPending = false;
    std::int32_t _coinsWon = 0;
    int _takebacks = 0;
    std::optional<MatchEnd> _ending;

    static inline Handle<LevelManager> _instance;
};

}  // namespace Game
