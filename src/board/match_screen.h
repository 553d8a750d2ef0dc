#pragma once
// The match screen's layout, built in code: what a scene editor would author.
#include "board/game_ui_manager.h"
#include "board/move_list_view.h"
#include "platform/engine/handle.h"

namespace Engine {
class SceneObject;
class Button;
}  // namespace Engine

namespace Game {

// Where the match screen sits around the board on the 720 x 1280 portrait screen. The
// board and its two trays of captured pieces take y 170..1110; the opponent's tile sits
// above them, the local player's below them and clear of the 100 px advert banner at the
// foot of the screen.
struct MatchScreenLayout {
    static constexpr Engine::Rect EXIT_BUTTON{16, 30, 88, 88};
    // Take back, the move list, resign and offer a draw: round buttons under the opponent's tile, at
    // the right; the move list opens over the board.
    static constexpr Engine::Rect TAKEBACK_BUTTON{328, 112, 88, 88};
    static constexpr Engine::Rect MOVES_BUTTON{424, 112, 88, 88};
    static constexpr Engine::Rect DRAW_BUTTON{520, 112, 88, 88};
    static constexpr Engine::Rect RESIGN_BUTTON{616, 112, 88, 88};
    static constexpr Engine::Rect MOVE_LIST{60, 210, 600, 800};
    static constexpr Engine::Rect OPPONENT_TILE{120, 42, 584, 64};
    static constexpr Engine::Rect PLAYER_TILE{16, 1112, 688, 64};
    static constexpr Engine::Rect HINT{180, 1030, 360, 64};  // players' hints, over the trays
    static constexpr Engine::Color FADE{0, 0, 0, 72};  // the dimming while the other side moves
};

// The parts of a built match screen, for the level manager and for tests.
struct MatchScreen {
    Handle<UIManager> uiManager;
    Handle<GamePlayPanel> gamePlayPanel;
    Handle<SinglePlayer::GameOverPanel> gameOverPanel;
    Handle<Engine::Button> exitButton;
    Handle<Engine::Button> resignButton;
    Handle<Engine::Button> drawButton;
    Handle<Engine::Button> movesButton;
    Handle<Engine::Button> takebackButton;
    Handle<MoveListView> moveList;
    Handle<Engine::Button> restartButton;
    Handle<Engine::Button> mainMenuButton;
    Handle<Engine::SceneObject> canvas;
};

// Builds the match screen on a new canvas "MatchScreen" (a root of the current scene):
// the in-match panel with the fade layer, the two tiles and the exit button, and the local
// game-over panel (hidden, with the "Show"/"Hide" animator). The online panel's slot stays
// empty until online play fills it.
MatchScreen BuildMatchScreen();

}  // namespace Game
