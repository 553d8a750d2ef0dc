#include "board/game_play_panel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/box.h"
#include "board/i_level_manager.h"
#include "content/resource_manager.h"
#include "match/base_player.h"
#include "match/game_handler.h"
#include "match/local_player.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace Game {

namespace {

// A random sample avatar address other than `avoid`; empty when there is none.
std::string RandomSampleAvatarUrl(const std::string& avoid = {}) {
    std::vector<std::string> urls = ResourceManager::SampleAvatarUrls();
    std::erase(urls, avoid);
    if (urls.empty()) return {};
    return urls[std::size_t(Platform::RandomRange(0, int(urls.size())))];
}

void GiveTimerUI(const Handle<IPlayer>& player, const Handle<AvatarUI>& tile) {
    if (!player) return;
    if (auto basePlayer = Engine::HandleCast<BasePlayer>(player))
        basePlayer->SetTimerUI(tile);
    else
        Platform::LogWarning("GamePlayPanel: player " + player->Name() + " takes no timer display");
}

}  // namespace

void GamePlayPanel::SetGameHandler(Handle<IGameHandler> gameHandler) {
    if (_gameHandlerSet) throw NotImplementedError(GAME_HANDLER_TWICE_ERROR);
    _gameHandlerSet = true;
    _gameHandler = gameHandler;
    if (!gameHandler) return;
    Handle<GamePlayPanel> self = SelfAs<GamePlayPanel>();
    _turnStartToken = gameHandler->TurnStart().Add([self](Handle<IPlayer> player) {
        if (GamePlayPanel* panel = self.Get()) panel->GameHandlerOnTurnStart(player);
    });
    _turnEndToken = gameHandler->TurnEnd().Add([](Handle<IPlayer>) {});
}

void GamePlayPanel::Init(const InitParams& item) {
    if (_initialized) return;
    SetGameHandler(item.GameHandler);
    _myUnitType = item.MyPlayerUnitType;
    // Two people on one device have nobody to offer a draw to.
    if (_drawButton) _drawButton->sceneObject().SetActive(!TwoPeopleOnOneDevice());
    if (_takebackButton) {
        auto levelManager = ILevelManager::Instance();
        _takebackButton->sceneObject().SetActive(levelManager && levelManager->TakebacksAllowed());
    }

    Handle<IPlayer> myPlayer, opponentPlayer;
    if (_gameHandler) {
        const bool iAmWhite = _myUnitType == ::UnitType::White;
        myPlayer = iAmWhite ? _gameHandler->WhitePlayer() : _gameHandler->BlackPlayer();
        opponentPlayer = iAmWhite ? _gameHandler->BlackPlayer() : _gameHandler->WhitePlayer();
        const float turnTime = _gameHandler->TurnTime();
        if (_playerAvatar) _playerAvatar->SetTurnTime(turnTime);
        if (_opponentAvatar) _opponentAvatar->SetTurnTime(turnTime);
    } else {
        Platform::LogWarning("GamePlayPanel: initialised without a game handler");
    }

    std::string myUrl;
    if (_playerAvatar) {
        AvatarUI::ViewModel model;
        if (myPlayer) model = {myPlayer->Name(), myPlayer->AvatarUrl()};
        if (model.ImageUrl.empty()) model.ImageUrl = RandomSampleAvatarUrl();
        myUrl = model.ImageUrl;
        _playerAvatar->SetMViewModel(model);
    }
    if (_opponentAvatar) {
        AvatarUI::ViewModel model;
        if (opponentPlayer) model = {opponentPlayer->Name(), opponentPlayer->AvatarUrl()};
        // Never the same sample face as the player's own tile; on one device not even the
        // same chosen one, so two people tell their tiles apart.
        if (model.ImageUrl.empty() || (model.ImageUrl == myUrl && !NetworkMatch()))
            model.ImageUrl = RandomSampleAvatarUrl(myUrl);
        _opponentAvatar->SetMViewModel(model);
    }
    GiveTimerUI(myPlayer, _playerAvatar);
    GiveTimerUI(opponentPlayer, _opponentAvatar);
    ListenToPlayer(myPlayer);
    ListenToPlayer(opponentPlayer);
    _initialized = true;
}

void GamePlayPanel::ListenToPlayer(const Handle<IPlayer>& player) {
    if (!player) return;
    Handle<GamePlayPanel> self = SelfAs<GamePlayPanel>();
    _moveListeners.emplace_back(player, player->OnPlayerRequestAcceptedToMove().Add(
                                            [self](Handle<IPlayer>, MoveRequestPtr request) {
                                                if (GamePlayPanel* panel = self.Get())
                                                    panel->MarkLastMove(request);
                                            }));
    if (auto local = Engine::HandleCast<Game::Player>(player))
        _hintListeners.emplace_back(player, local->Hint.Add([self](const std::string& text) {
            if (GamePlayPanel* panel = self.Get()) panel->ShowHint(text);
        }));
}

void GamePlayPanel::MarkLastMove(const MoveRequestPtr& request) {
    if (_moveList && _gameHandler) _moveList->SetMoves(_gameHandler->MoveTexts());
    if (!request || request->Moves.empty()) return MarkSquares({});
    MarkSquares({request->Moves.front().StartBox, request->Moves.back().EndBox});
}

void GamePlayPanel::MarkSquares(std::vector<Handle<IBox>> squares) {
    for (const auto& box : _lastMove)
        if (auto square = Engine::HandleCast<Game::Box>(box)) square->SetLastMoveMarked(false);
    _lastMove = std::move(squares);
    for (const auto& box : _lastMove)
        if (auto square = Engine::HandleCast<Game::Box>(box)) square->SetLastMoveMarked(true);
}

void GamePlayPanel::TakeBack() {
    if (_gameOver) return;
    auto levelManager = ILevelManager::Instance();
    if (!levelManager || !levelManager->TakebacksAllowed()) return;
    if (levelManager->Takebacks() > 0) return TakeBackNow();
    auto dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        Platform::LogWarning("GamePlayPanel: no shared dialog to confirm the takeback with");
        return;
    }
    if (dialog->Showing()) return;
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = TAKEBACK_TITLE;
    model.Message = TAKEBACK_MESSAGE;
    model.Buttons.push_back({EXIT_NO, nullptr});
    Handle<GamePlayPanel> self = SelfAs<GamePlayPanel>();
    model.Buttons.push_back({TAKEBACK_YES, [self] {
                                 if (GamePlayPanel* panel = self.Get()) panel->TakeBackNow();
                             }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

void GamePlayPanel::TakeBackNow() {
    auto levelManager = ILevelManager::Instance();
    if (_gameOver || !levelManager) return;
    if (!levelManager->TakeBack()) return ShowHint(NO_TAKEBACK_HINT);
    if (_moveList && _gameHandler) _moveList->SetMoves(_gameHandler->MoveTexts());
    auto handler = Engine::HandleCast<Game::GameHandler>(_gameHandler);
    MarkSquares(handler ? handler->LastMoveBoxes() : std::vector<Handle<IBox>>{});
}

void GamePlayPanel::SetHintLabel(Engine::Handle<Engine::Text> label) {
    _hintLabel = std::move(label);
    if (_hintLabel) _hintLabel->sceneObject().Parent()->SetActive(false);
}

std::string GamePlayPanel::ShownHint() const {
    if (!_hintLabel || !_hintLabel->sceneObject().ActiveInHierarchy()) return {};
    return _hintLabel->text;
}

void GamePlayPanel::ShowHint(const std::string& text) {
    if (!_hintLabel) return;
    _hintLabel->text = text;
    _hintLabel->sceneObject().Parent()->SetActive(true);
    CancelInvoke("HideHint");
    Invoke(
        "HideHint",
        [this] {
            if (_hintLabel) _hintLabel->sceneObject().Parent()->SetActive(false);
        },
        HINT_SECONDS);
}

void GamePlayPanel::GameHandlerOnTurnStart(Handle<IPlayer> player) {
    const bool othersTurn = player && player->Type() != _myUnitType;
    const bool oneDevice = TwoPeopleOnOneDevice();
    if (_fadePanel) _fadePanel->sceneObject().SetActive(othersTurn && !oneDevice);
    if (!oneDevice || !player) return;
    if (_playerAvatar) _playerAvatar->SetDimmed(othersTurn);
    if (_opponentAvatar) _opponentAvatar->SetDimmed(!othersTurn);
}

bool GamePlayPanel::TwoPeopleOnOneDevice() {
    auto levelManager = ILevelManager::Instance();
    return levelManager && levelManager->GameStartUpData().VsPlayer &&
           !levelManager->GameStartUpData().IsNetworkMode;
}

bool GamePlayPanel::NetworkMatch() {
    auto levelManager = ILevelManager::Instance();
    return levelManager && levelManager->GameStartUpData().IsNetworkMode;
}

void GamePlayPanel::ExitGame() {
    auto dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        Platform::LogWarning("GamePlayPanel: no shared dialog to confirm the exit with");
        return;
    }
    if (dialog->Showing()) return;  // already asking (a second tap or the back key)
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = EXIT_TITLE;
    // Warn of a loss only when something is at stake (online the stake is always taken).
    auto levelManager = ILevelManager::Instance();
    const bool staked = levelManager && (levelManager->GameStartUpData().IsNetworkMode ||
                                         levelManager->GameStartUpData().StakeTaken > 0);
    model.Message = staked ? EXIT_MESSAGE : EXIT_MESSAGE_NO_STAKE;
    model.Buttons.push_back({EXIT_NO, nullptr});
    model.Buttons.push_back({EXIT_YES, [] {
                                 if (auto levelManager = ILevelManager::Instance())
                                     levelManager->CancelGame();
                                 else
                                     Platform::LogWarning(
                                         "GamePlayPanel: no level manager to leave the match");
                             }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

void GamePlayPanel::SetActionButtons(Engine::Handle<Engine::Button> resign,
                                     Engine::Handle<Engine::Button> draw,
                                     Engine::Handle<Engine::Button> takeback) {
    _resignButton = std::move(resign);
    _drawButton = std::move(draw);
    _takebackButton = std::move(takeback);
}

void GamePlayPanel::ResignGame() {
    if (_gameOver) return;
    auto dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        Platform::LogWarning("GamePlayPanel: no shared dialog to confirm the resignation with");
        return;
    }
    if (dialog->Showing()) return;
    auto levelManager = ILevelManager::Instance();
    const bool staked = levelManager && (levelManager->GameStartUpData().IsNetworkMode ||
                                         levelManager->GameStartUpData().StakeTaken > 0);
    Shared::UI::AlertDialog::ViewModel model;
    model.Title = RESIGN_TITLE;
    model.Message = staked ? RESIGN_MESSAGE_STAKE : RESIGN_MESSAGE;
    model.Buttons.push_back({EXIT_NO, nullptr});
    model.Buttons.push_back({RESIGN_YES, [] {
                                 if (auto levelManager = ILevelManager::Instance())
                                     levelManager->Resign();
                             }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

void GamePlayPanel::OfferDraw() {
    if (_gameOver) return;
    auto levelManager = ILevelManager::Instance();
    if (!levelManager) return;
    Handle<GamePlayPanel> self = SelfAs<GamePlayPanel>();
    const bool online = NetworkMatch();
    const bool offered = levelManager->OfferDraw([self](bool accepted) {
        if (GamePlayPanel* panel = self.Get(); panel && !accepted)
            panel->ShowHint(DRAW_DECLINED_HINT);
    });
    if (offered && online) ShowHint(DRAW_OFFERED_HINT);
    if (!offered) ShowHint(NO_DRAW_OFFER_HINT);
}

void GamePlayPanel::LevelManagerOnGameOver(bool) {
    _gameOver = true;
    if (_resignButton) _resignButton->interactable = false;
    if (_drawButton) _drawButton->interactable = false;
    if (_takebackButton) _takebackButton->interactable = false;
    if (_playerAvatar) _playerAvatar->SetActive(false);
    if (_opponentAvatar) _opponentAvatar->SetActive(false);
}

void GamePlayPanel::OnBackKey() {
    if (_gameOver) return;
    auto dialog = Shared::UIManager::AlertDialog();
    if (dialog && dialog->Showing()) {
        // Only our own questions are closed this way, the same as their "No".
        if (const std::string& title = dialog->MViewModel().Title;
            title == EXIT_TITLE || title == RESIGN_TITLE || title == TAKEBACK_TITLE)
            dialog->OnClickedButton(nullptr);
        return;
    }
    ExitGame();
}

void GamePlayPanel::OnEnable() {
    Handle<GamePlayPanel> self = SelfAs<GamePlayPanel>();
    _gameOverToken = ILevelManager::GameOver.Add([self](bool isWin) {
        if (GamePlayPanel* panel = self.Get()) panel->LevelManagerOnGameOver(isWin);
    });
    _backKeyToken = Engine::Runtime::Current().AddBackKeyListener([self] {
        if (GamePlayPanel* panel = self.Get()) panel->OnBackKey();
    });
}

void GamePlayPanel::OnDisable() {
    ILevelManager::GameOver.Remove(_gameOverToken);
    _gameOverToken = 0;
    if (_backKeyToken && Engine::Runtime::Exists())
        Engine::Runtime::Current().RemoveBackKeyListener(_backKeyToken);
    _backKeyToken = 0;
}

void GamePlayPanel::OnDestroy() {
    StopListeningToGameHandler();
}

void GamePlayPanel::StopListeningToGameHandler() {
    for (const auto& [player, token] : _moveListeners)
        if (player) player->OnPlayerRequestAcceptedToMove().Remove(token);
    _moveListeners.clear();
    for (const auto& [player, token] : _hintListeners)
        if (auto local = Engine::HandleCast<Game::Player>(player)) local->Hint.Remove(token);
    _hintListeners.clear();
    if (!_gameHandler) return;
    _gameHandler->TurnStart().Remove(_turnStartToken);
    _gameHandler->TurnEnd().Remove(_turnEndToken);
    _turnStartToken = _turnEndToken = 0;
}

}  // namespace Game
