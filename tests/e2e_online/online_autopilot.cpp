// A test driver, not part of the game: the real program (DraughtsApp, headless) with an
// autopilot that taps through the login and the main menu's online button, plays a random
// legal move whenever its turn starts, and writes what it sees to a log file:
//   match N <online|computer>    a match scene has been set up (N from 1); "computer" is the
//                                disguised match of a search that found nobody
//   turn <Black|White> <pieces>  a turn starts; the pieces in play, sorted: id@x,y[K]
//   over <Black|White> <reason>  the game handler's result (reason: 0 end, 2 time up)
//   result <win|loss>            the level manager's settlement
//   resumed <n>                  the realtime client's resume count at exit
//   connected                    the realtime connection is made (again, after a restart)
//   status <text>                the online game-over panel's status line, as it stands right
//                                before this device asks to play again
// The two devices of a match must write the same turn lines. The frame loop is paced to
// --autopilot-pace x real time (4 by default), so the waits between the two processes and
// the server keep their sense. House interstitials are closed as a player would close them.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "account/auth_manager.h"
#include "app/draughts_app.h"
#include "board/multi_player_game_over_panel.h"
#include "match/local_player.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/realtime/websocket_realtime_client.h"
#include "platform/render/camera.h"
#include "platform/services/random.h"
#include "platform/widgets/button.h"
#include "play/level_manager.h"
#include "play/realtime_network_manager.h"
#include "screens/login/login_scene.h"
#include "screens/menu/main_menu_panel.h"
#include "screens/menu/main_menu_ui_manager.h"

namespace {

using Engine::Handle;
using namespace Game;

struct Plan {
    std::string logPath;
    int stallAt = 0;    // my N-th move of a match is never made (my time runs out)
    int leaveAt = 0;    // at my N-th move of the first match I leave for the menu
    int dropAt = 0;     // at my N-th move of the first match the connection breaks once
    int matches = 1;    // ask to play again until this many matches have ended
    double rematchAfter = 2;  // seconds after a result before asking to play again
    double onlineAfter = 0;   // the online button is tapped no earlier than this (engine time)
    double pace = 4;    // virtual seconds per real second
    std::string shots;  // PREFIX-search.png, -turnN.png (N = 2, 5, 8), -resultM.png,
                        // -before-rematchM.png
};

class Autopilot : public Engine::Component {
public:
    Autopilot(Plan plan, Engine::Backend& backend,
              std::shared_ptr<Platform::IRealtimeClient> realtime)
        : _plan(std::move(plan)),
          _backend(backend),
          _realtime(std::move(realtime)),
          _log(_plan.logPath) {}

protected:
    void Update() override {
        PaceToWallClock();
        CloseAdverts();
        const std::string scene = Engine::SceneManager::ActiveScene();
        if (scene == "AuthScene") TapGuestOnce();
        if (scene == "MainMenu") GoOnlineOnce();
        if (scene == "MainScene") PlayMatch();
        if (scene == "PlayerSelection" && !_plan.shots.empty() && !_searchShot) {
            if (_searchSince < 0) _searchSince = Engine::Time::time();
            if (Engine::Time::time() >= _searchSince + 1.2) {  // the carousel under way
                _backend.RequestScreenshot(_plan.shots + "-search.png");
                _searchShot = true;
            }
        }
        if (_quitAt > 0 && Engine::Time::time() >= _quitAt) Quit();
        if (_resultShotAt > 0 && Engine::Time::time() >= _resultShotAt) {
            _backend.RequestScreenshot(_plan.shots + "-result" + std::to_string(_matchesEnded) +
                                       ".png");
            _resultShotAt = -1;
        }
        if (_shotAt > 0 && Engine::Time::time() >= _shotAt) {
            _backend.RequestScreenshot(_plan.shots + "-turn" + std::to_string(_turns) + ".png");
            _shotAt = -1;
        }
    }

private:
    void Write(const std::string& line) {
        _log << line << '\n';
        _log.flush();
    }

    void PaceToWallClock() {
        const auto now = std::chrono::steady_clock::now();
        if (_lastFrame.time_since_epoch().count() != 0) {
            const auto want = std::chrono::duration<double>(Engine::Time::deltaTime() / _plan.pace);
            const auto spent = now - _lastFrame;
            if (spent < want) std::this_thread::sleep_for(want - spent);
        }
        _lastFrame = std::chrono::steady_clock::now();
    }

    // A player closes the house interstitial as soon as it shows.
    void CloseAdverts() {
        auto object = Engine::SceneObject::Find("HouseInterstitialClose");
        auto button = object ? object->GetComponent<Engine::Button>() : Handle<Engine::Button>();
        if (button && button->IsActiveAndEnabled()) button->Click();
    }

    void TapGuestOnce() {
        if (_guestTapped) return;
        auto object = Engine::SceneObject::Find(Auth::GUEST_BUTTON_NAME);
        auto button = object ? object->GetComponent<Engine::Button>() : Handle<Engine::Button>();
        if (button && button->IsInteractable() && button->Click()) _guestTapped = true;
    }

    void GoOnlineOnce() {
        if (_matchesEnded > 0 || _left) {
            if (_quitAt < 0) _quitAt = Engine::Time::time() + 1;  // back in the menu: done
            return;
        }
        if (_onlineTapped || !Auth::AuthManager::Player() || !_realtime->IsConnected()) return;
        if (Engine::Time::time() < _plan.onlineAfter) return;
        auto manager = MainMenu::UIManager::Instance();
        auto panel = manager ? manager->MainMenuPanel() : Handle<MainMenu::MainMenuPanel>();
        if (!panel) return;
        panel->OnClickOnlineButton();
        _onlineTapped = true;
    }

    static std::string Colour(::UnitType type) {
        return type == ::UnitType::Black ? "Black" : "White";
    }

    std::string Pieces() const {
        std::vector<std::string> pieces;
        auto handler = HandleCast<GameHandler>(_level->GameHandler());
        for (const auto& unit : handler->ActiveUnits()) {
            if (!unit || !unit->Box()) continue;
            const VecInt c = unit->Box()->Coordinate();
            pieces.push_back(unit->Id() + "@" + std::to_string(c.x) + "," + std::to_string(c.y) +
                             (unit->Crowned() ? "K" : ""));
        }
        std::sort(pieces.begin(), pieces.end());
        std::string text;
        for (const auto& p : pieces) text += (text.empty() ? "" : " ") + p;
        return text;
    }

    void OnTurnStart(Handle<IPlayer> player) {
        if (!_level) return;
        Write("turn " + Colour(player->Type()) + " " + Pieces());
        const int turns = ++_turns;
        if (!_plan.shots.empty() && (turns == 2 || turns == 5 || turns == 8))
            _shotAt = Engine::Time::time() + 0.5;  // the dimming settled
        if (player == _level->MyPlayer()) {
            _myTurn = true;
            _step = 0;
        }
    }

    void Attach() {
        _level = LevelManager::Instance();
        ++_matchesSeen;
        _myMoves = 0;
        _myTurn = false;
        _step = 0;
        _overAt = -1;
        Write("match " + std::to_string(_matchesSeen) +
              (_level->IsNetworkMode() ? " online" : " computer"));
        auto self = SelfAs<Autopilot>();
        auto handler = _level->GameHandler();
        handler->TurnStart().Add([self](Handle<IPlayer> player) {
            if (self) self->OnTurnStart(player);
        });
        // The start signal can come in the frame the match scene opens, before this saw it:
        // the turn already running counts as started now.
        if (handler->CurrentState() == GameHandlerState::Playing &&
            handler->CurrentTurnState() == TurnState::Playing && handler->CurrentPlayer())
            OnTurnStart(handler->CurrentPlayer());
        handler->GameOver().Add([self](const GameHandlerGameOverResult& result) {
            if (!self) return;
            self->Write("over " + (result.Winner ? Colour(result.Winner->Type()) : std::string("draw")) +
                        " " + std::to_string(static_cast<int>(result.GameOverReason)));
        });
    }

    void PlayMatch() {
        if (LevelManager::Instance() != _level) {
            if (!LevelManager::Instance()) return;
            Attach();
        }
        if (_overAt >= 0) {
            AfterTheResult();
            return;
        }
        if (!_myTurn) return;
        auto me = HandleCast<Game::Player>(_level->MyPlayer());
        if (!me) return;
        if (_step == 0) {
            const int moveNumber = _myMoves + 1;
            const bool firstMatch = _matchesSeen == 1;
            if (firstMatch && moveNumber == _plan.leaveAt) {
                Write("leaving");
                _left = true;
                _myTurn = false;
                _level->CancelGame();
                return;
            }
            if (moveNumber == _plan.stallAt) return;  // let the clock run out
            if (firstMatch && moveNumber == _plan.dropAt && !_dropped) {
                if (auto* socket =
                        dynamic_cast<Platform::WebSocketRealtimeClient*>(_realtime.get())) {
                    socket->BreakConnectionForTest();
                    Write("dropped");
                }
                _dropped = true;
            }
            std::vector<const MoveInfo*> all;
            for (const auto& perPiece : me->CurrentMoveInfos())
                for (const MoveInfo& info : perPiece) all.push_back(&info);
            if (all.empty()) {
                if (!_waitLogged) Write("waiting for my moves");
                _waitLogged = true;
                return;  // not filled in yet: next frame
            }
            _waitLogged = false;
            _pick = *all[Platform::RandomRange(0, static_cast<int>(all.size()))];
            Tap(_pick.Unit->SceneTransform().Position());
            Write("tap " + _pick.Unit->Id());
            _step = 1;
        } else if (_step == 1) {
            Tap(_pick.Moves.back().EndBox->SceneTransform().Position());
            _step = 2;
            _myTurn = false;
            ++_myMoves;
        }
    }

    void AfterTheResult() {
        // The panel as it stands just before the ask (the ask changes its status at once).
        if (!_plan.shots.empty() && _rematchShot != _matchesSeen &&
            _matchesSeen < _plan.matches &&
            Engine::Time::time() >= _overAt + _plan.rematchAfter - 0.5) {
            _rematchShot = _matchesSeen;
            _backend.RequestScreenshot(_plan.shots + "-before-rematch" +
                                       std::to_string(_matchesSeen) + ".png");
        }
        if (Engine::Time::time() < _overAt + _plan.rematchAfter || _rematchAsked == _matchesSeen)
            return;
        _rematchAsked = _matchesSeen;
        if (_matchesSeen >= _plan.matches) {
            _quitAt = Engine::Time::time() + 2;
            return;
        }
        auto panel =
            HandleCast<MultiPlayer::GameOverPanel>(_level->UIManager()->MultiPlayerGameOverPanel());
        if (panel) {
            Write("status " + panel->Status());
            panel->OnClickWantToPlayAgain();
        }
        Write("play again");
    }

    void Tap(Engine::Vec3 world) {
        _backend.InjectTap(Engine::Camera::Main()->WorldToScreen(world.xy()));
    }

    void Quit() {
        if (auto* socket = dynamic_cast<Platform::WebSocketRealtimeClient*>(_realtime.get()))
            Write("resumed " + std::to_string(socket->ResumeCount()));
        Write("quit");
        Engine::Runtime::Current().Quit();
    }

public:
    void Note(const std::string& line) { Write(line); }
    // The level manager's settlement (or abandonment) of the current match.
    void OnResult(bool win) {
        Write(std::string("result ") + (win ? "win" : "loss"));
        ++_matchesEnded;
        _overAt = Engine::Time::time();
        if (!_plan.shots.empty()) _resultShotAt = _overAt + 1;  // the panel's "Show" is over
        _myTurn = false;
    }

private:
    Plan _plan;
    Engine::Backend& _backend;
    std::shared_ptr<Platform::IRealtimeClient> _realtime;
    std::ofstream _log;
    std::chrono::steady_clock::time_point _lastFrame{};
    bool _guestTapped = false;
    bool _onlineTapped = false;
    bool _left = false;
    bool _dropped = false;
    bool _waitLogged = false;
    bool _searchShot = false;
    int _rematchShot = 0;  // the match whose panel was pictured before the rematch ask
    double _searchSince = -1;
    int _turns = 0;
    double _shotAt = -1;
    double _resultShotAt = -1;
    Handle<LevelManager> _level;
    int _matchesSeen = 0;
    int _matchesEnded = 0;
    int _rematchAsked = 0;
    int _myMoves = 0;
    bool _myTurn = false;
    int _step = 0;
    MoveInfo _pick;
    double _overAt = -1;
    double _quitAt = -1;
};

class AutopilotApp : public Program::DraughtsApp {
protected:
    void RegisterOptions(Program::OptionParser& parser) override {
        DraughtsApp::RegisterOptions(parser);
        auto number = [](int& into) {
            return [&into](const std::string& value) -> std::string {
                try {
                    into = std::stoi(value);
                } catch (const std::exception&) {
                    return "expected a number";
                }
                return "";
            };
        };
        parser.AddValue("--autopilot-log", "FILE", "where the autopilot writes what it sees",
                        [this](const std::string& value) -> std::string {
                            _plan.logPath = value;
                            return value.empty() ? "expected a file" : "";
                        });
        parser.AddValue("--autopilot-shots", "PREFIX",
                        "pictures of the search and of turns 2, 5, 8",
                        [this](const std::string& value) -> std::string {
                            _plan.shots = value;
                            return "";
                        });
        parser.AddValue("--autopilot-pace", "X", "virtual seconds per real second",
                        [this](const std::string& value) -> std::string {
                            try {
                                _plan.pace = std::stod(value);
                            } catch (const std::exception&) {
                                return "expected a number";
                            }
                            return _plan.pace > 0 ? "" : "expected a positive number";
                        });
        parser.AddValue("--autopilot-stall-at", "N", "never make my N-th move",
                        number(_plan.stallAt));
        parser.AddValue("--autopilot-leave-at", "N", "leave at my N-th move",
                        number(_plan.leaveAt));
        parser.AddValue("--autopilot-drop-at", "N", "break the connection at my N-th move",
                        number(_plan.dropAt));
        parser.AddValue("--autopilot-matches", "N", "play again until N matches ended",
                        number(_plan.matches));
        parser.AddValue("--autopilot-online-after", "S",
                        "tap the online button no earlier than S seconds in (engine time)",
                        [this](const std::string& value) -> std::string {
                            try {
                                _plan.onlineAfter = std::stod(value);
                            } catch (const std::exception&) {
                                return "expected a number";
                            }
                            return "";
                        });
        parser.AddValue("--autopilot-rematch-after", "S",
                        "seconds after a result before asking to play again (2)",
                        [this](const std::string& value) -> std::string {
                            try {
                                _plan.rematchAfter = std::stod(value);
                            } catch (const std::exception&) {
                                return "expected a number";
                            }
                            return _plan.rematchAfter >= 0 ? "" : "expected a number from 0";
                        });
    }

    std::string RegisterScenes(const Program::AppContext& context) override {
        std::string first = DraughtsApp::RegisterScenes(context);
        auto object = Engine::SceneObject::Create("Autopilot");
        object->DontDestroyOnLoad();
        auto pilot = object->AddComponent<Autopilot>(_plan, context.backend, Realtime());
        ILevelManager::GameOver.Add([pilot](bool win) {
            if (pilot) pilot->OnResult(win);
        });
        if (auto network = Network())
            network->ConnectedToRealtime.Add([pilot] {
                if (pilot) pilot->Note("connected");
            });
        return first;
    }

private:
    Plan _plan;
};

}  // namespace

int main(int argc, char** argv) {
    return AutopilotApp().Run(argc, argv);
}
