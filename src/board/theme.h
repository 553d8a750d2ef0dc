#pragma once
// Board themes: the scene side (Game::Theme, the root of one instantiated theme) and the data
// side (Model::Theme, the template that a room group carries and the level manager builds).
#include <functional>
#include <memory>

#include "board/board_look.h"
#include "board/checker_board.h"
#include "board/unit_template.h"
#include "game_data/theme_data.h"
#include "match/i_progress_bar.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"

namespace Game {

// The root of one instantiated theme: its board and its piece template. The two progress
// bars are slots a theme may fill with displays of its own; the match screen does not use
// them, and the built-in themes leave them empty.
class Theme : public Engine::Component {
public:
    Handle<IProgressBar> MyProgressBar() const { return _myProgressBar; }
    Handle<IProgressBar> OpponentProgressBar() const { return _opponentProgressBar; }
    Handle<CheckerBoard> Board() const { return _board; }
    // The piece template, given to the game handler as its unit factory.
    Handle<UnitTemplate> Unit() const { return _unit; }

    void Setup(Handle<CheckerBoard> board, Handle<UnitTemplate> unit,
               Handle<IProgressBar> myProgressBar = {},
               Handle<IProgressBar> opponentProgressBar = {});

private:
    Handle<IProgressBar> _myProgressBar;
    Handle<IProgressBar> _opponentProgressBar;
    Handle<CheckerBoard> _board;
    Handle<UnitTemplate> _unit;
};

}  // namespace Game

namespace Model {

// A board theme as a room group holds it: the authored look, and themeTemplate, which
// builds a new Game::Theme object tree (board, square template, tray slots, piece template)
// under a parent (empty: a root of the current scene). The board is not laid out yet: set
// its BoardSize, then Init it. Pictures are loaded once, at the first instantiation.
class Theme {
public:
    using ThemeTemplate =
        std::function<Engine::Handle<Game::Theme>(Engine::Handle<Engine::SceneObject> parent)>;

    // Throws NullReferenceError for empty data.
    explicit Theme(std::shared_ptr<const ThemeData> data);

    const ThemeData& Data() const { return *_data; }
    const std::shared_ptr<const ThemeData>& DataPtr() const { return _data; }

    ThemeTemplate themeTemplate;

    Engine::Handle<Game::Theme> Instantiate(Engine::Handle<Engine::SceneObject> parent = {}) const {
        return themeTemplate(parent);
    }

private:
    std::shared_ptr<const ThemeData> _data;
    std::shared_ptr<std::shared_ptr<const Game::BoardLook>> _look;  // loaded on first use
};

}  // namespace Model
