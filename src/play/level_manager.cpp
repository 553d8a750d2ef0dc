#include "play/level_manager.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "board/multi_player_game_over_panel.h"
#include "content/resource_manager.h"
#include "match/ai_player.h"
#include "match/board_conversions.h"
#include "match/draw_offer.h"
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
#include "play/game_archive.h"
#include "play/network_level_manager.h"
#include "play/participant_properties.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"
#include "search/board_conversion.h"
#include "search/position.h"
#include "shell/flow/game_manager.h"
#include "shell/pref_manager.h"
#include "sound/audio_manager.h"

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

Model::PlayerStatics LevelManager::StaticsAfterMatch(const Model::PlayerStatics& before,
                                                     MatchOutcome outcome) {
    Model::PlayerStatics after = before;
    const bool win = outcome == MatchOutcome::Win;
    // Integer arithmetic: exact at any size, where a float would round large totals.
    if (outcome != MatchOutcome::Draw)
        after.Experience = Saturated(std::int64_t(before.Experience) +
                                     (win ? EXPERIENCE_PER_GAME : -EXPERIENCE_PER_GAME));
    after.GamePlayed = Saturated(std::int64_t(before.GamePlayed) + 1);
    if (win) after.GameWon = Saturated(std::int64_t(before.GameWon) + 1);
    if (outcome == MatchOutcome::Draw)
        after.GameDrawn = Saturated(std::int64_t(before.GameDrawn) + 1);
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
    if (!_gameStartUpData.StartPosition.empty()) {
        // Throws std::invalid_argument for a FEN the variant cannot hold.
        const Search::Variant variant(*rule);
        const Search::Position start = Search::FromFen(variant, _gameStartUpData.StartPosition);
        handlerParams.StartBoard = Search::ToBoard(variant, start);
        handlerParams.FirstToMove = Search::ToUnitType(start.toMove);
    }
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
        online ? _refs.Realtime->LocalPlayer() : nullptr;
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
    network->DrawOffered.Add([self] {
        if (self) self->AskAboutDrawOffer();
    });
    network->ServerResult.Add([self](const Platform::RealtimeMatchResult& result, bool won) {
        if (self) self->OnServerResult(result, won);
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

void LevelManager::AskAboutDrawOffer() {
    Handle<Game::NetworkLevelManager> network = _refs.NetworkLevelManager;
    auto dialog = Shared::UIManager::AlertDialog();
    if (!dialog || dialog->Showing()) {
        // Nobody can be asked now: the offer is declined rather than left open.
        if (network) network->AnswerDrawOffer(false);
        return;
    }
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = DRAW_OFFERED_TITLE;
    model.Message = DRAW_OFFERED_MESSAGE;
    model.Buttons.push_back({"Decline", [network] {
                                 if (network) network->AnswerDrawOffer(false);
                             }});
    model.Buttons.push_back({"Accept", [network] {
                                 if (network) network->AnswerDrawOffer(true);
                             }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

void LevelManager::OnOpponentPlayerLeft() {
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (!handler || handler->CurrentState() != GameHandlerState::Playing) return;
    handler->StopTheGame();
    Settle({MatchOutcome::Win, GameOverReason::PlayerLeft});
}

namespace {

// The server's reasons (docs/realtime-protocol.md) as this game names them.
GameOverReason ReasonOfServer(const std::string& reason) {
    if (reason == "timeUp") return GameOverReason::TimeUp;
    if (reason == "resigned") return GameOverReason::Resigned;
    if (reason == "opponentLeft") return GameOverReason::PlayerLeft;
    return GameOverReason::End;
}

std::string ServerReasonText(const std::string& reason) {
    if (reason == "refusals") return "Too many refused moves";
    return GameOverReasonText(ReasonOfServer(reason));
}

}  // namespace

void LevelManager::OnServerResult(const Platform::RealtimeMatchResult& result, bool won) {
    if (_cancelled) return;
    if (result.Winner == 0 && !_settled) {
        AbandonOnlineMatch(result.Reason == "stakeRefused"   ? "The stake could not be taken from both players. The match has ended."
                           : result.Reason == "notStarted" ? "The match did not start. The match has ended."
                                                           : "The match has ended without a winner.");
        return;
    }
    if (result.Winner != 0) ShowServerFigures(result, won);
    if (_settled) {
        // This device saw the end itself: the server's word stands where the two differ.
        if (_won && *_won != won && result.Winner != 0)
            Platform::LogWarning("This device's result (" + std::string(*_won ? "won" : "lost") +
                                 ") differs from the server's (" + result.Reason + ", " + (won ? "won" : "lost") +
                                 "); the server's stands");
        return;
    }
    // A move ends the match on this device by itself, once it has been played out here.
    if (result.Reason == "noMovesLeft") return;
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (handler) handler->StopTheGame();
    Settle({won ? MatchOutcome::Win : MatchOutcome::Loss, ReasonOfServer(result.Reason)});
}

void LevelManager::ShowServerFigures(const Platform::RealtimeMatchResult& result, bool won) {
    auto panel = _refs.UIManager
                     ? HandleCast<MultiPlayer::GameOverPanel>(_refs.UIManager->MultiPlayerGameOverPanel())
                     : Handle<MultiPlayer::GameOverPanel>();
    if (!panel) return;
    auto& client = *_refs.Realtime;
    MultiPlayer::GameOverPanel::ServerFigures figures;
    figures.Won = won;
    figures.Reason = ServerReasonText(result.Reason);
    if (won) {
        figures.Coins = result.CoinsMoved;
    } else if (const auto started = client.CurrentMatchStart()) {
        figures.Coins = started->Stake / 2;
    } else if (const auto& group = _gameStartUpData.GameRoomGroupInfo) {
        figures.Coins = group->HalfBetAmount();
    }
    if (const Platform::RealtimePlayerHandle local = client.LocalPlayer()) {
        auto balance = result.Balances.find(local->UserId);
        if (balance != result.Balances.end()) figures.Balance = balance->second;
    }
    panel->SetServerFigures(std::move(figures));
}

void LevelManager::AbandonOnlineMatch(const std::string& message) {
    if (_settled || _cancelled) return;
    _settled = true;
    if (Game::GameHandler* handler = _refs.GameHandler.Get()) handler->StopTheGame();
    // Leaving the room tells the other device at once instead of letting it wait.
    if (const auto& progress = _gameStartUpData.GameProgress) progress->Terminate();
    if (_refs.Realtime->InRoom()) _refs.Realtime->LeaveRoom();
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
        LevelManager* manager = self.Get();
        if (!manager) return;
        const MatchOutcome outcome = result.IsDraw()                       ? MatchOutcome::Draw
                                     : result.Winner == manager->_myPlayer ? MatchOutcome::Win
                                                                           : MatchOutcome::Loss;
        manager->Settle({outcome, result.GameOverReason});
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

void LevelManager::Settle(MatchEnd end) {
    if (_settled || _cancelled) return;
    _settled = true;
    _ending = end;
    Platform::Log(std::string("Match over: ") +
                  (end.Outcome == MatchOutcome::Win    ? "won"
                   : end.Outcome == MatchOutcome::Loss ? "lost"
                                                       : "drawn") +
                  " (" + GameOverReasonText(end.Reason) + ")");
    // An opponent's offer still waiting for an answer has nothing left to decide.
    if (auto dialog = Shared::UIManager::AlertDialog();
        dialog && dialog->Showing() && dialog->MViewModel().Title == DRAW_OFFERED_TITLE)
        dialog->Hide(true, nullptr);
    const bool win = end.Outcome == MatchOutcome::Win;
    if (end.Outcome != MatchOutcome::Draw) _won = win;

    if (const Model::PlayerPtr account = Auth::AuthManager::Player();
        account && Model::Player::ServerOwnsWallet()) {
        SettleOnServer(account, end);
    } else if (account) {
        const auto& group = _gameStartUpData.GameRoomGroupInfo;
        // A win pays the whole stake; a draw gives back what this device paid for it.
        std::int64_t credit = 0;
        if (win && group) credit = _takebacks > 0 ? _gameStartUpData.StakeTaken : group->BetAmount();
        if (end.Outcome == MatchOutcome::Draw)
            credit = IsNetworkMode() ? (group ? group->HalfBetAmount() : 0)
                                     : _gameStartUpData.StakeTaken;
        if (credit > 0) {
            // The balance changes at once; a refused credit leaves it as it was.
            const std::int64_t before = account->Coins();
            account->AddCoins(static_cast<std::int32_t>(credit));
            _coinsWon = std::int32_t(std::max<std::int64_t>(0, account->Coins() - before));
        }
        account->UpdatePlayerStats(StaticsAfterMatch(account->PlayerStatics(), end.Outcome));
    } else {
        Platform::LogWarning("Nobody is logged in: the result of the match is not recorded");
    }

    SaveGame(end);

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

void LevelManager::SettleOnServer(const Model::PlayerPtr& account, const MatchEnd& end) {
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
    // A draw by the rules is replayed there; an agreed draw cannot be, and counts as lost.
    result.Outcome = end.Outcome == MatchOutcome::Win ? Platform::ClaimedOutcome::Won
                     : end.Outcome == MatchOutcome::Draw && end.Reason != GameOverReason::DrawAgreed
                         ? Platform::ClaimedOutcome::Drawn
                         : Platform::ClaimedOutcome::Lost;
    result.PlayerIsWhite = _gameStartUpData.MyUnitType == ::UnitType::White;
    if (handler) result.Moves = handler->PlayedMoves();
    result.Takebacks = _takebacks;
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

PdnGame LevelManager::GameRecord(const MatchEnd& end) const {
    PdnGame game;
    const ::Rule* rule = Rule();
    Game::GameHandler* handler = _refs.GameHandler.Get();
    const std::string mode = IsNetworkMode()             ? "online"
                             : _gameStartUpData.VsPlayer ? "two players on one device"
                                                         : "against the computer";
    game.SetTag("Event", "Draughts, " + mode);
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    gmtime_r(&now, &day);
    char date[16];
    std::strftime(date, sizeof date, "%Y.%m.%d", &day);
    game.SetTag("Date", date);
    // The first mover (our Black) under the colour its PDN game type starts with.
    const std::string gameType = rule ? PdnGameType(*rule) : "";
    const bool firstIsWhite = gameType != "21";
    const Handle<IPlayer> first = handler ? handler->BlackPlayer() : Handle<IPlayer>();
    const Handle<IPlayer> second = handler ? handler->WhitePlayer() : Handle<IPlayer>();
    const std::string firstName = first ? first->Name() : "?",
                      secondName = second ? second->Name() : "?";
    game.SetTag("White", firstIsWhite ? firstName : secondName);
    game.SetTag("Black", firstIsWhite ? secondName : firstName);
    const bool draw = end.Outcome == MatchOutcome::Draw;
    const bool iWon = end.Outcome == MatchOutcome::Win;
    const bool firstWon = (_myPlayer == first) == iWon;
    game.result = PdnResult(firstWon, draw);
    game.SetTag("Result", game.result);
    game.SetTag("GameType", gameType);
    if (!_gameStartUpData.StartPosition.empty()) game.SetTag("FEN", _gameStartUpData.StartPosition);
    game.SetTag("Termination", GameOverReasonText(end.Reason));
    if (handler) game.moves = handler->MoveTexts();
    return game;
}

void LevelManager::SaveGame(const MatchEnd& end) {
    if (GamesFolder().empty()) return;
    SaveFinishedGame(GameRecord(end));
}

bool LevelManager::Resign() {
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (!handler || !_started || _settled || _cancelled) return false;
    if (handler->CurrentState() != GameHandlerState::Playing) return false;
    // Online the other device hears of it first, so its player wins even if this device
    // goes away right after.
    if (IsNetworkMode())
        if (Game::NetworkLevelManager* network = _refs.NetworkLevelManager.Get())
            network->SendResign();
    return handler->Resign(_myPlayer);
}

bool LevelManager::TakebacksAllowed() const {
    return !IsNetworkMode() && !_gameStartUpData.VsPlayer;
}

bool LevelManager::TakeBack() {
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (!handler || !TakebacksAllowed() || !_started || _settled || _cancelled) return false;
    if (!handler->TakeBack(_myPlayer)) return false;
    ++_takebacks;
    Platform::Log("Takeback " + std::to_string(_takebacks) + ": back to move " +
                  std::to_string(handler->MoveTexts().size()));
    return true;
}

bool LevelManager::OfferDraw(std::function<void(bool accepted)> answered) {
    Game::GameHandler* handler = _refs.GameHandler.Get();
    if (!handler || !_started || _settled || _cancelled) return false;
    if (handler->CurrentState() != GameHandlerState::Playing) return false;
    if (IsNetworkMode()) {
        Game::NetworkLevelManager* network = _refs.NetworkLevelManager.Get();
        return network && network->OfferDraw(std::move(answered));
    }
    if (_gameStartUpData.VsPlayer) return false;
    // The server's wallet pays out only what it can replay: an agreed draw it cannot.
    if (Model::Player::ServerOwnsWallet() && !_gameStartUpData.ComputerMatchId.empty())
        return false;
    const ::Rule* rule = Rule();
    const Handle<IPlayer> current = handler->CurrentPlayer();
    if (!rule || !_refs.Board) return false;
    bool accepted = false;
    try {
        const ::UnitType toMove = current ? current->Type() : _thisUnitType;
        const ::UnitType computer = _opponentPlayer ? _opponentPlayer->Type() : ::UnitType::White;
        accepted = ComputerAcceptsDraw(
            *rule, ExtensionFunctions::ToBoardData(*_refs.Board), toMove, computer,
            _gameStartUpData.ComputerLevel.value_or(ComputerLevel::Easy));
    } catch (const std::exception& e) {
        Platform::LogWarning(std::string("The draw offer could not be judged: ") + e.what());
        return false;
    }
    if (answered) answered(accepted);
    if (accepted) handler->AgreeDraw();
    return true;
}

void LevelManager::CancelGame() {
    // Leaving a local match under way is a loss for the statistics (the stake is gone
    // already), so quitting a lost position leaves no cleaner record than playing it out.
    // Where the server keeps the statistics, they are its own.
    if (!IsNetworkMode() && _started && !_settled && !_cancelled &&
        !Model::Player::ServerOwnsWallet()) {
        if (const Model::PlayerPtr account = Auth::AuthManager::Player())
            account->UpdatePlayerStats(
                StaticsAfterMatch(account->PlayerStatics(), MatchOutcome::Loss));
    }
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
