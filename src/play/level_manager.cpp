#include "play/level_manager.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "board/multi_player_game_over_panel.h"
#include "content/resource_manager.h"
#include "match/ai_player.h"
#include "match/engine_player.h"
#include "match/game_player.h"
#include "match/local_player.h"
#include "match/simple_delay_turn_adapter.h"
#include "platform/adverts/house_ad_overlay.h"
#include "platform/backend/backend_access.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/screen_cover.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "play/network_level_manager.h"
#include "play/participant_properties.h"
#include "shell/flow/game_manager.h"
#include "shell/pref_manager.h"
#include "sound/audio_manager.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace Game {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kInt32Max));
}

std::shared_ptr<ITurnAdapter> LocalTurnAdapter() {
    const DelayLimits limits{LevelManager::TURN_ADAPTER_DELAY, LevelManager::TURN_ADAPTER_DELAY};
    return std::make_shared<SimpleDelayTurnAdapter>(limits, limits);
}

}  // namespace

Handle<LevelManager> LevelManager::Instance() {
    LevelManager* manager = _instance.Get();
    return manager && !manager->IsDestroyed() ? _instance : Handle<LevelManager>();
}

Model::PlayerStatics LevelManager::StaticsAfterMatch(const Model::PlayerStatics& before, bool win) {
    Model::PlayerStatics after = before;
    // Integer arithmetic: exact at any size, where a float would round large totals.
    after.Experience = Saturated(std::int64_t(before.Experience) +
                                 (win ? EXPERIENCE_PER_GAME : -EXPERIENCE_PER_GAME));
    after.GamePlayed = Saturated(std::int64_t(before.GamePlayed) + 1);
    if (win) after.GameWon = Saturated(std::int64_t(before.GameWon) + 1);
    return after;
}

const ::Rule* LevelManager::Rule() const {
    return GameManager::SelectedRule();
}

void LevelManager::Awake() {
    _instance = SelfAs<LevelManager>();
    ILevelManager::SetInstance(SelfAs<ILevelManager>());
    SetUp();
}

void LevelManager::OnDestroy() {
    if (_started && !_settled) Platform::HouseAds::SetMatchInPlay(false);  // left mid-match
    // Leaving before the game-over interstitial came: it shows now, over what comes next.
    if (_gameOverAdPending) ShowGameOverAd();
    if (_gameOverToken != 0)
        if (Game::GameHandler* handler = _refs.GameHandler.Get())
            handler->GameOver().Remove(_gameOverToken);
    _gameOverToken = 0;
    if (_instance.Get() == this) _instance = {};
    if (ILevelManager::Instance().Get() == this) ILevelManager::SetInstance({});
}

void LevelManager::TakeStartUpData() {
    _gameStartUpData =
        GameManager::GetAndRemoveLoadedSceneData<::GameStartUpData>(Scene::MainScene);
    if (!_gameStartUpData.GameRoomGroupInfo) {
        // The scene opened without a record (say, by name from the command line): play the
        // computer in the first room group rather than leave an empty board.
        const auto groups = ResourceManager::GameRoomGroupInfos();
        if (groups.empty())
            throw InvalidOperationError("The match has no room group and none is available");
        Platform::LogWarning(
            "The match scene has no start-up record: a game against the computer in the "
            "room group \"" +
            groups.front().Id() + "\"");
        _gameStartUpData.GameRoomGroupInfo =
            std::make_shared<GameRoomGroupGroupInfo>(groups.front());
        _gameStartUpData.OpponentPlayerData.Name = "AI";
    }
    if (!_gameStartUpData.GameProgress) _gameStartUpData.GameProgress = GameManager::GameProgress();
}

void LevelManager::SetUp() {
    TakeStartUpData();

    // The theme of the match's room group, built afresh for this scene.
    std::shared_ptr<const Model::ThemeData> themeData(_gameStartUpData.GameRoomGroupInfo,
                                                      _gameStartUpData.Theme());
    _theme = Model::Theme(themeData).Instantiate();
    _refs.Board = _theme->Board();
    _turnTime = TURN_TIME;

    const ::Rule* rule = Rule();
    if (!rule) throw InvalidOperationError("There is no rule variant to play");
    const std::int32_t n = rule->BoardSize();
    _refs.Board->SetBoardSize({n, n});
    _refs.Board->Init();

    _thisUnitType = _gameStartUpData.MyUnitType;
    SetForThisUnitType(_thisUnitType);

    CreatePlayers();

    const bool iAmWhite = _thisUnitType == ::UnitType::White;
    GameHandler::InitParams handlerParams;
    handlerParams.Board = _refs.Board;
    handlerParams.WhitePlayer = iAmWhite ? _myPlayer : _opponentPlayer;
    handlerParams.BlackPlayer = iAmWhite ? _opponentPlayer : _myPlayer;
    // Online the synchroniser keeps the two devices' clocks and turns in step.
    if (IsNetworkMode())
        handlerParams.Timer = _refs.NetworkLevelManager;
    else
        handlerParams.Timer = _refs.Timer;
    handlerParams.TurnTime = _turnTime;
    handlerParams.UnitTemplate = _theme->Unit();
    handlerParams.Rule = *rule;
    if (!_refs.GameHandler) throw NullReferenceError("The match scene has no game handler");
    _refs.GameHandler->Init(handlerParams);

    if (_refs.UIManager) _refs.UIManager->Init();

    // Online the synchroniser is initialised last, once the game handler can be started:
    // its start request may be answered at once.
    if (IsNetworkMode())
        InitNetworkMatch();
    else
        StartRoutine(StartWhenSeen());
}

bool LevelManager::BoardCovered() {
    if (Engine::ScreenCover::Any()) return true;
    // In the background (minimised, focus lost) nobody sees the board either.
    if (Engine::Runtime::Exists() && Engine::Runtime::Current().Paused()) return true;
    auto dialog = Shared::UIManager::AlertDialog();
    return dialog && dialog->Showing();
}

Engine::Routine LevelManager::StartWhenSeen() {
    // The start delay runs only while the board is seen: a match-start advert still up when
    // the scene opens puts it off.
    float seen = 0;
    while (seen + 1e-4f < START_DELAY) {
        co_await Engine::NextFrame();
        if (!BoardCovered()) seen += Engine::Time::deltaTime();
    }
    StartTheGame();
}

void LevelManager::Update() {
    if (IsNetworkMode() || !_started || _settled || _cancelled || !BoardCovered()) return;
    // Give back the step the countdown takes later in this frame.
    Game::Timer* timer = _refs.Timer.Get();
    if (timer && timer->Running() && timer->TimeLeft() > 0)
        timer->SetTimeLeft(
            std::min(timer->Duration(), timer->TimeLeft() + Engine::Time::deltaTime()));
}

void LevelManager::CreatePlayers() {
    const ::UnitType otherType =
        _thisUnitType == ::UnitType::White ? ::UnitType::Black : ::UnitType::White;

    Handle<Engine::SceneObject> mine = Engine::SceneObject::Create("Player", SceneObjectHandle());
    Handle<Game::Player> myPlayer = mine->AddComponent<Game::Player>();
    _myPlayer = myPlayer;

    Handle<BasePlayer> opponent;
    Handle<AIPlayer> computer;
    Handle<EnginePlayer> engine;
    const ComputerLevel level = _gameStartUpData.ComputerLevel.value_or(ComputerLevel::Easy);
    const bool online = IsNetworkMode();
    if (online && !_refs.NetworkLevelManager)
        throw NullReferenceError("The match scene has no network synchroniser");
    if (online) {
        opponent = Engine::SceneObject::Create("GamePlayer", SceneObjectHandle())
                       ->AddComponent<GamePlayer>();
    } else if (_gameStartUpData.VsPlayer) {
        opponent = Engine::SceneObject::Create("OtherPlayer", SceneObjectHandle())
                       ->AddComponent<Game::Player>();
    } else if (level != ComputerLevel::Easy) {
        engine = Engine::SceneObject::Create("AIPlayer", SceneObjectHandle())
                     ->AddComponent<EnginePlayer>();
        engine->SetLevel(level);
        opponent = engine;
    } else {
        computer =
            Engine::SceneObject::Create("AIPlayer", SceneObjectHandle())->AddComponent<AIPlayer>();
        opponent = computer;
    }
    _opponentPlayer = opponent;

    BasePlayer::InitParams myParams;
    myParams.UnitType = _thisUnitType;
    myParams.CheckerBoard = _refs.Board;
    myParams.TurnAdapter = online ? _refs.NetworkLevelManager->TurnAdapter() : LocalTurnAdapter();
    const Platform::RealtimePlayerHandle participant =
        online ? Platform::RealtimeClient().LocalPlayer() : nullptr;
    if (participant) {
        // What the opponent's device shows of us.
        myParams.Name = participant->NickName;
        myParams.AvatarUrl = ::ExtensionFunctions::GetAvatarUrl(participant);
    } else if (const Model::PlayerPtr& account = Auth::AuthManager::Player()) {
        myParams.Name = account->Name();
        myParams.AvatarUrl = account->AvatarUrl();
    } else {
        Platform::LogWarning("The match starts with nobody logged in");
    }
    myPlayer->Init(myParams);

    BasePlayer::InitParams opponentParams;
    opponentParams.UnitType = otherType;
    opponentParams.CheckerBoard = _refs.Board;
    opponentParams.TurnAdapter =
        online ? _refs.NetworkLevelManager->TurnAdapter() : LocalTurnAdapter();
    opponentParams.Name = _gameStartUpData.OpponentPlayerData.Name;
    if (!_gameStartUpData.VsPlayer && _gameStartUpData.ComputerLevel) {
        opponentParams.Name += std::string(" \u00B7 ") + ComputerLevelName(level);
    }
    opponentParams.AvatarUrl = _gameStartUpData.OpponentPlayerData.AvatarUrl;
    opponent->Init(opponentParams);
    if (computer) computer->SetDelayMoveTimeBound({AI_MIN_THINK, AI_MAX_THINK});
    if (engine) engine->SetDelayMoveTimeBound({AI_MIN_THINK, AI_MAX_THINK});
}

void LevelManager::InitNetworkMatch() {
    Game::NetworkLevelManager* network = _refs.NetworkLevelManager.Get();
    Handle<LevelManager> self = SelfAs<LevelManager>();
    network->OpponentPlayerLeft.Add([self] {
        if (self) self->OnOpponentPlayerLeft();
    });
    network->MatchAbandoned.Add([self](const std::string& message) {
        if (self) self->AbandonOnlineMatch(message);
    });
    if (_refs.UIManager) {
        auto panel =
            HandleCast<MultiPlayer::GameOverPanel>(_refs.UIManager->MultiPlayerGameOverPanel());
        Handle<Game::NetworkLevelManager> target = _refs.NetworkLevelManager;
        if (panel) {
            panel->SetWantToPlayAgain([self, target] {
                // Shown as the rematch loads, it would cover the new board.
                if (self) self->_gameOverAdPending = false;
                if (target) target->WantToPlayAgain();
            });
            network->OpponentWantsRematch.Add([panel] {
                if (panel) panel->OnOpponentWantsRematch();
            });
        }
    }
    Game::NetworkLevelManager::InitParams params;
    params.MyPlayer = _myPlayer;
    params.OpponentPlayer = _opponentPlayer;
    params.OpponentRealtimePlayer = _gameStartUpData.OpponentPlayerData.RealtimePlayer;
    params.CheckerBoard = _refs.Board;
    params.GameHandler = _refs.GameHandler;
    params.LevelManager = self;
    network->Init(params);
}

void LevelManager::OnOpponentPlayerLeft() {
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (!handler || handler->CurrentState() != GameHandlerState::Playing) return;
    handler->StopTheGame();
    OverTheGame(true);
}

void LevelManager::AbandonOnlineMatch(const std::string& message) {
    if (_settled || _cancelled) return;
    _settled = true;
    if (Game::GameHandler* handler = _refs.GameHandler.Get()) handler->StopTheGame();
    // Leaving the room tells the other device at once instead of letting it wait.
    if (const auto& progress = _gameStartUpData.GameProgress) progress->Terminate();
    if (Platform::RealtimeClient().InRoom()) Platform::RealtimeClient().LeaveRoom();
    if (auto ads = AdsManager::Instance()) ads->DestroyBannerAd();
    if (_refs.UIManager)
        if (auto panel =
                HandleCast<MultiPlayer::GameOverPanel>(_refs.UIManager->MultiPlayerGameOverPanel()))
            panel->SetStatus(message);
    GameOver.Invoke(false);
}

void LevelManager::SetForThisUnitType(::UnitType unitType) {
    if (!_refs.Board) return;
    _refs.Board->transform().localRotation = unitType == ::UnitType::White ? 180.0f : 0.0f;
}

void LevelManager::StartTheGame() {
    if (_started || _cancelled) {
        Platform::LogWarning("The match was already started or left; not started again");
        return;
    }
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (!handler) return;
    _started = true;
    Handle<LevelManager> self = SelfAs<LevelManager>();
    _gameOverToken = handler->GameOver().Add([self](const GameHandlerGameOverResult& result) {
        if (LevelManager* manager = self.Get())
            manager->OverTheGame(result.Winner == manager->_myPlayer);
    });
    // Two people on one device may have the board turned to whoever is to move.
    if (_gameStartUpData.VsPlayer && !IsNetworkMode() &&
        PrefManager::GetBool(PrefKeys::TURN_BOARD_FOR_SIDE_TO_MOVE, false))
        handler->TurnStart().Add([self](Handle<IPlayer> player) {
            if (self && player) self->SetForThisUnitType(player->Type());
        });
    handler->StartTheGame();
    Platform::HouseAds::SetMatchInPlay(true);
    if (auto ads = AdsManager::Instance()) ads->ShowBannerAd();
    GameStart.Invoke();
}

void LevelManager::OverTheGame(bool win) {
    if (_settled || _cancelled) return;
    _settled = true;

    if (const Model::PlayerPtr account = Auth::AuthManager::Player();
        account && Model::Player::ServerOwnsWallet()) {
        SettleOnServer(account, win);
    } else if (account) {
        if (win) {
            if (const auto& group = _gameStartUpData.GameRoomGroupInfo) {
                // The balance changes at once; a refused credit leaves it as it was.
                const std::int64_t before = account->Coins();
                account->AddCoins(group->BetAmount());
                _coinsWon = std::int32_t(std::max<std::int64_t>(0, account->Coins() - before));
            }
        }
        account->UpdatePlayerStats(StaticsAfterMatch(account->PlayerStatics(), win));
    } else {
        Platform::LogWarning("Nobody is logged in: the result of the match is not recorded");
    }

    Platform::HouseAds::SetMatchInPlay(false);
    if (auto ads = AdsManager::Instance()) ads->DestroyBannerAd();
    GameOver.Invoke(win);
    _gameOverAdPending = true;
    // Online a rematch can start from this panel, and its clock cannot be held on one
    // device: the advert waits until the player leaves the match (a rematch drops it).
    if (!IsNetworkMode()) StartRoutine(ShowGameOverAdOnceTheResultIsSeen());
}

Engine::Routine LevelManager::ShowGameOverAdOnceTheResultIsSeen() {
    // Counted only while the result panel is up: an advert never comes before the result.
    float seen = 0;
    while (seen + 1e-4f < GAME_OVER_AD_DELAY) {
        co_await Engine::NextFrame();
        if (!_gameOverAdPending) co_return;
        auto panel = _refs.UIManager ? _refs.UIManager->SinglePlayerGameOverPanel()
                                     : Handle<SinglePlayer::GameOverPanel>();
        // Without a match screen (a bare level in tests) there is no panel to wait for.
        if (!_refs.UIManager || (panel && panel->Showing())) seen += Engine::Time::deltaTime();
    }
    ShowGameOverAd();
}

void LevelManager::SettleOnServer(const Model::PlayerPtr& account, bool win) {
    // Two players on this device: nothing moves. Online: the referee settled the match on the
    // server; the displays follow what it moved.
    if (_gameStartUpData.VsPlayer && !IsNetworkMode()) return;
    const std::string& matchId = _gameStartUpData.ComputerMatchId;
    if (IsNetworkMode() || matchId.empty()) {
        if (IsNetworkMode()) account->Refresh();
        return;
    }
    Game::GameHandler* handler = _refs.GameHandler.Get();
    Platform::ComputerMatchResult result;
    result.MatchId = matchId;
    result.Outcome = win ? Platform::ClaimedOutcome::Won : Platform::ClaimedOutcome::Lost;
    result.PlayerIsWhite = _gameStartUpData.MyUnitType == ::UnitType::White;
    if (handler) result.Moves = handler->PlayedMoves();
    Handle<LevelManager> self = SelfAs<LevelManager>();
    Platform::GameBackend().FinishComputerMatch(
        result, [self, account](const Platform::BackendResult<Platform::ComputerMatchAnswer>& answer) {
            if (!answer.Ok()) {
                Platform::LogWarning("The server did not settle the match: " + answer.Error->Message);
                return;
            }
            if (LevelManager* manager = self.Get())
                manager->_coinsWon = static_cast<std::int32_t>(answer.Value.Paid);
            if (answer.Value.Paid > 0)
                if (auto audio = AudioManager::Instance()) audio->PlayCoinSound();
            // The statistics too are the server's: read them back with the balance.
            account->Refresh();
        });
}

void LevelManager::ShowGameOverAd() {
    if (!_gameOverAdPending) return;
    _gameOverAdPending = false;
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
}

void LevelManager::CancelGame() {
    if (auto ads = AdsManager::Instance()) ads->DestroyBannerAd();
    const std::shared_ptr<::GameProgress>& progress = _gameStartUpData.GameProgress;
    if (progress && !progress->IsTerminated()) progress->SetIsTerminated(true);
    // A move still being animated must not end the match and pay out after the player left.
    _cancelled = true;
    if (Game::GameHandler* handler = _refs.GameHandler.Get()) handler->StopTheGame();
    try {
        GameManager::LoadScene(Scene::MainMenu);
    } catch (const std::invalid_argument& e) {
        Platform::LogWarning(std::string("Cannot leave the match for the main menu: ") + e.what());
    }
}

}  // namespace Game
