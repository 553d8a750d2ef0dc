#pragma once
// The Games screen: the saved games, newest first, a page at a time, and a replay view that
// steps through one game on a board with its moves beside it. Opened from the main menu's
// sheet, or by `draughts --import FILE.pdn` straight into the replay.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/drawable.h"
#include "platform/engine/handle.h"
#include "rules/board_data.h"
#include "screens/games/saved_games.h"

namespace Engine {
class Button;
class SceneObject;
class Text;
}  // namespace Engine

namespace Game {
class MoveListView;
}

namespace Games {

inline constexpr const char* GAMES_SCENE = "GamesScene";

// Paints a board model over its RectTransform: the squares, the pieces, a ring on a king;
// the first mover's side at the bottom.
class ReplayBoardDrawable : public Engine::Drawable {
public:
    std::optional<BoardData> board;
    void Draw(Engine::Painter& painter) override;
};

// The parts the screen works with; built by BuildGamesScene.
struct GamesSceneParts {
    Engine::Handle<Engine::SceneObject> list;    // the list view
    Engine::Handle<Engine::SceneObject> replay;  // the replay view
    std::vector<Engine::Handle<Engine::Button>> entryButtons;
    std::vector<Engine::Handle<Engine::Text>> entryTitles, entryDetails;
    Engine::Handle<Engine::Text> pageLabel, emptyNote, listError;
    Engine::Handle<Engine::Button> newer, older, back, exportButton;
    Engine::Handle<Engine::Button> first, previous, next, last;
    Engine::Handle<ReplayBoardDrawable> board;
    Engine::Handle<Engine::Text> replayTitle, moveLabel, status;
    Engine::Handle<Game::MoveListView> moves;
};

class GamesScreen : public Engine::Component {
public:
    static constexpr std::size_t PAGE_SIZE = 7;
    static constexpr const char* COPIED = "The game's PDN is on the clipboard";
    static constexpr const char* NOT_COPIED = "The clipboard took nothing";

    explicit GamesScreen(GamesSceneParts parts) : _parts(std::move(parts)) {}

    // The game the next Games screen opens in its replay (--import); taken once.
    static void OpenOnStart(std::shared_ptr<GameReplay> replay);

    // Reads the saved games again (Game::SavedGames) and shows the first page of the list.
    void Refresh();
    const std::vector<SavedGameEntry>& Entries() const { return _entries; }
    std::size_t Page() const { return _page; }
    void ShowPage(std::size_t page);
    // Opens the entry at `index` of the whole list in the replay; a game that does not read
    // stays on the list with its error shown. False then.
    bool Open(std::size_t index);
    void OpenReplay(std::shared_ptr<GameReplay> replay);
    const std::shared_ptr<GameReplay>& Replay() const { return _replay; }
    bool ReplayShown() const;
    // Step, First and Last in the replay; the board and the move list follow.
    void Step(int moves);
    void First();
    void Last();
    // Puts the shown game's PDN on the clipboard and says whether it took it.
    void Export();
    // From the replay back to the list; from the list to the main menu.
    void Back();
    std::string ListError() const;

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void ShowReplay();

    GamesSceneParts _parts;
    std::vector<SavedGameEntry> _entries;
    std::size_t _page = 0;
    std::shared_ptr<GameReplay> _replay;
    int _backKeyToken = 0;
    static inline std::shared_ptr<GameReplay> _openOnStart;
};

// Builds the screen in the current scene and returns its component.
Engine::Handle<GamesScreen> BuildGamesScene();
// Registers GAMES_SCENE with the scene manager.
void RegisterGamesScene();

}  // namespace Games
